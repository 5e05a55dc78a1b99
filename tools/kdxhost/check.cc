/*
 * Checks a plant directory without running its scenario and prints the findings. checkPlant times
 * one PlantChecker, which first reads the tag list, scenario and configuration files, then starts
 * a Host on them to learn which addresses the drivers refuse and which controllers the channels
 * reach. All findings go into the report inside the CheckSummary, which printCheck turns into text
 * and an exit code. The file stage must come first, because the host stage uses the tags,
 * configurations and missing file names it collects.
 */
#include "tools/kdxhost/check.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

#include "platform/profile.h"
#include "tools/kdxhost/commands.h"
#include "tools/kdxhost/config_check.h"
#include "tools/kdxhost/plant_files.h"
#include "tools/kdxhost/refusals.h"
#include "tools/kdxhost/text.h"

namespace kdxhost {
namespace {

namespace fs = std::filesystem;

// Below this a check's duration is not worth a line.
constexpr double kReportedSeconds = 1.0;

// The driver numbers of the KDXLMRnn.INT files in the directory and of the tag list.
std::vector<std::uint32_t> configurationNumbers(const std::string &directory, const TagList &tags) {
    // The set sorts the numbers and merges both sources, so a driver that has tags and a file is
    // checked once.
    std::set<std::uint32_t> numbers;
    for (const std::uint32_t number : tags.driverNumbers()) numbers.insert(number);
    std::error_code error;
    // The error_code forms do not throw: an unreadable directory ends the loop, and the numbers of
    // the tag list remain.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Comparing with generated names accepts only the exact spelling, so KDXLMR1.INT or a
        // lower-case name is not picked up from the directory.
        for (std::uint32_t number = 1; number <= 99; ++number) {
            if (name == configurationFileName(number)) numbers.insert(number);
        }
    }
    return {numbers.begin(), numbers.end()};
}

// The line of a tag list's first tag of a driver number.
int firstTagLine(const TagList &tags, std::uint32_t number) {
    for (const TagSpec &tag : tags.tags) {
        if (tag.driverNumber == number) return tag.line;
    }
    // Zero stands for no particular line, as in the findings below that concern the whole
    // directory.
    return 0;
}

// Quotes only the last entry, with control characters made printable. The empty case must be
// handled first, since back() on an empty vector is undefined.
std::string lastLines(const std::vector<LogEntry> &lines) {
    if (lines.empty()) return "the driver logged nothing";
    return "\"" + printable(lines.back().text) + "\"";
}

// Holds references to the options, the scenario name and the summary, so it must not outlive them.
// run appends to its lists without clearing them and is meant for one call per object.
class PlantChecker {
public:
    PlantChecker(const HostOptions &options, const std::string &scenarioName, CheckSummary &summary)
        : options_(options), scenarioName_(scenarioName), report_(summary.report), summary_(summary) {}

    void run() {
        files_ = readPlantFiles(options_.plantDirectory, scenarioName_);
        tagFile_ = options_.plantDirectory + "/" + kTagFileName;
        if (!scenarioName_.empty()) scenarioFile_ = scenarioPath(scenarioName_, options_.plantDirectory);
        // The counts are set before anything can end the check early, so the closing line has them
        // even if the host does not open.
        summary_.tags = files_.tags.tags.size();
        summary_.steps = files_.scenario.steps.size();
        for (const std::string &error : files_.errors) {
            // An error text begins with its file's path and a colon. Those with the scenario's
            // path are filed there, all others under the tag list.
            const bool inScenario = !scenarioFile_.empty() && error.rfind(scenarioFile_ + ":", 0) == 0;
            report_.addLocated(inScenario ? scenarioFile_ : tagFile_, Severity::Error, error);
        }
        for (const std::uint32_t number : configurationNumbers(options_.plantDirectory, files_.tags)) {
            const std::string name = configurationFileName(number);
            const std::string path = options_.plantDirectory + "/" + name;
            CheckedConfiguration checked = checkConfigurationFile(path, path, number, report_);
            // Remembered so that a host warning naming the same file can be dropped later.
            if (!checked.found) missing_.push_back(name);
            configurations_.push_back({path, std::move(checked)});
        }
        Host host(options_);
        std::string error;
        // Without an open host no address or controller can be checked, so the run ends here and
        // keeps the findings made so far.
        if (!host.open(files_.tags, error)) {
            report_.error(options_.plantDirectory, 0, "cannot start the host to check the addresses: " + error);
            return;
        }
        const std::string plantFile = options_.plantDirectory + "/" + kPlantFileName;
        const std::string loadedPlant = host.plantDirectory() + "/" + kPlantFileName;
        for (const std::string &warning : host.warnings()) {
            if (warning.rfind(loadedPlant + ":", 0) == 0)
                report_.addLocated(plantFile, Severity::Warning, plantFile + warning.substr(loadedPlant.size()));
            else if (std::none_of(missing_.begin(), missing_.end(),
                                  [&](const std::string &name) { return warning.find(name) != std::string::npos; }))
                report_.warning(options_.plantDirectory, 0, warning); // a missing file: the cold start says it
        }
        // The address check reads cold start results, so the host must be started before it, and
        // all three checks query the host before it is ended.
        host.start();
        checkAddresses(host);
        checkReach(host, plantFile, loadedPlant);
        checkScenarioControllers(host);
        host.end();
    }

private:
    void checkAddresses(Host &host) {
        for (const DriverState &driver : host.drivers()) {
            if (driver.coldStartResult != 0) {
                // A failed start counts as expected when the scenario has an ExpectStart step for
                // this driver with a non-zero number2. The finding then drops from error to
                // warning.
                const bool known =
                    std::any_of(files_.scenario.steps.begin(), files_.scenario.steps.end(), [&](const Step &step) {
                        return step.kind == StepKind::ExpectStart && step.number == driver.number && step.number2 != 0;
                    });
                // A driver has no line of its own, so the finding points to its first tag in the
                // list.
                report_.add(tagFile_, firstTagLine(files_.tags, driver.number),
                            known ? Severity::Warning : Severity::Error,
                            (driver.channels.fileFound
                                 ? std::string()
                                 : "no " + configurationFileName(driver.number) + " in the plant directory: ") +
                                "the cold start of driver " + std::to_string(driver.number) + " fails (result " +
                                std::to_string(driver.coldStartResult) + "): " + lastLines(driver.coldStartLog) +
                                "; its tags are not checked" + (known ? "; the scenario expects it" : ""));
            }
        }
        // A refusal the scenario expects does not fail its run: it is only worth a warning.
        const auto expected = expectedRefusals(files_.scenario);
        for (const TagState &tag : host.tags()) {
            if (tag.accepted()) continue;
            const DriverState *driver = host.findDriver(tag.definition.driverNumber);
            // The failed cold start was already reported once for the driver; its tags would only
            // repeat it.
            if (driver == nullptr || driver->coldStartResult != 0) continue;
            const bool known = expected.count(tag.definition.name) != 0;
            report_.add(tagFile_, tag.definition.line, known ? Severity::Warning : Severity::Error,
                        "the driver refuses the address '" + printable(tag.definition.address) + "' of tag '" +
                            tag.definition.name + "' (result " + std::to_string(tag.checkResult) +
                            "): " + lastLines(tag.checkLog) + (known ? "; the scenario expects it" : ""));
        }
    }

    // Every channel should reach a controller of the plant, and every controller a channel.
    // The host works in the plant directory: the loaded file's own path finds it there.
    void checkReach(const Host &host, const std::string &plantFile, const std::string &loadedPlant) {
        // Names are stored in upper case and looked up the same way, so the spelling in the plant
        // file does not matter.
        std::vector<std::string> reached;
        for (const auto &[path, configuration] : configurations_) {
            for (const CheckedChannel &channel : configuration.channels) {
                if (const auto controller = host.plant().controllerFor(channel.record.setup)) {
                    reached.push_back(upperCase(*controller));
                } else {
                    report_.warning(path, channel.line,
                                    "channel " + std::to_string(channel.number) + " (" + describeSetup(channel.record) +
                                        ") reaches no controller of the plant");
                }
            }
        }
        // The outline serves only to find line numbers. If it cannot be had, or holds no matching
        // section, the line stays 0 and the warning is still given.
        const auto outline = platform::profileOutline(loadedPlant);
        for (const std::string &name : host.plant().controllers()) {
            if (std::find(reached.begin(), reached.end(), upperCase(name)) != reached.end()) continue;
            int line = 0;
            if (outline) {
                for (const auto &section : outline->sections) {
                    if (equalsIgnoreCase(section.name, "Controller." + name)) {
                        line = section.line;
                        break;
                    }
                }
            }
            report_.warning(plantFile, line,
                            "controller '" + name + "' is reached by no channel of the drivers' configuration files");
        }
    }

    // Reports each step that names a controller the plant lacks, ignoring case. The known names
    // are joined once, as in "A, B", to be offered in every such message; a plant without
    // controllers leaves the brackets out.
    void checkScenarioControllers(const Host &host) {
        const std::vector<std::string> names = host.plant().controllers();
        std::string known;
        for (const std::string &name : names) known += (known.empty() ? "" : ", ") + name;
        for (const Step &step : files_.scenario.steps) {
            if (step.controller.empty()) continue;
            const bool exists = std::any_of(names.begin(), names.end(), [&](const std::string &name) {
                return equalsIgnoreCase(name, step.controller);
            });
            if (!exists) {
                report_.error(scenarioFile_, step.line,
                              "no controller '" + printable(step.controller) + "' in the plant" +
                                  (known.empty() ? std::string() : " (" + known + ")"));
            }
        }
    }

    const HostOptions &options_;
    const std::string &scenarioName_;
    // The report inside summary_, so adding to it fills the summary that checkPlant returns.
    CheckReport &report_;
    CheckSummary &summary_;
    PlantFiles files_;
    std::string tagFile_;
    std::string scenarioFile_; // empty without a scenario
    // Path and result of each configuration file; run must fill it before checkReach, or every
    // controller would seem unreached.
    std::vector<std::pair<std::string, CheckedConfiguration>> configurations_;
    std::vector<std::string> missing_; // configuration files of the tag list's drivers that do not exist
};

} // namespace

CheckSummary checkPlant(const HostOptions &options, const std::string &scenarioName) {
    // The steady clock cannot jump when the system time is changed, so the duration is never
    // negative.
    const auto started = std::chrono::steady_clock::now();
    CheckSummary summary;
    // The temporary checker is gone at the end of this statement, before the summary its
    // references point to is returned.
    PlantChecker(options, scenarioName, summary).run();
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary;
}

// Returns 0 only for an empty report; warnings alone already give kExitUsage.
int printCheck(const CheckSummary &summary, std::FILE *out) {
    summary.report.print(out);
    // Stays empty for a short check, so both formats below can print it unconditionally; 2.5
    // seconds gives ", in 2.50 s".
    char duration[64] = "";
    if (summary.seconds >= kReportedSeconds) std::snprintf(duration, sizeof duration, ", in %.2f s", summary.seconds);
    if (summary.report.empty()) {
        std::fprintf(out, "%zu tags, %zu steps: no mistakes found%s\n", summary.tags, summary.steps, duration);
        return 0;
    }
    const std::size_t errors = summary.report.errors();
    const std::size_t warnings = summary.report.warnings();
    std::fprintf(out, "%zu tags, %zu steps: %zu %s, %zu %s%s\n", summary.tags, summary.steps, errors,
                 errors == 1 ? "error" : "errors", warnings, warnings == 1 ? "warning" : "warnings", duration);
    return kExitUsage;
}

} // namespace kdxhost
