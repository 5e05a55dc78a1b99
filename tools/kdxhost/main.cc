// kdxhost: a command-line stand-in for the SCADA host. It uses a driver plug-in only through
// KdxMain, as the real host does, on top of the host kernel stand-in, and points the
// communication library stand-in at a plant of simulated controllers.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kdx.h"
#include "sim/kernel/tvxsim.h"
#include "tools/kdxhost/host.h"
#include "tools/kdxhost/plugin.h"
#include "tools/kdxhost/runner.h"
#include "tools/kdxhost/scenario.h"
#include "tools/kdxhost/table.h"
#include "tools/kdxhost/tag_list.h"
#include "tools/kdxhost/text.h"

namespace {

using namespace kdxhost;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::atomic<bool> g_interrupted{false};

void onInterrupt(int) { g_interrupted = true; }

void usage(std::FILE *out) {
    std::fputs("usage: kdxhost info PLUGIN\n"
               "       kdxhost check PLANT_DIR [SCENARIO]\n"
               "       kdxhost run [options] PLANT_DIR SCENARIO\n"
               "       kdxhost watch [options] PLANT_DIR\n"
               "       kdxhost browse [--plugin PATH] [--log FILE] DIRECTORY DRIVER ADDRESS\n"
               "\n"
               "  info    load a plug-in and show its driver information\n"
               "  check   read the plant directory's tag list (and a scenario) and report mistakes\n"
               "  run     start the drivers of the plant, run the scenario's steps, end the drivers;\n"
               "          exit status 1 when an expectation failed\n"
               "  watch   start the drivers and sample every tag in cycles, showing the value table\n"
               "  browse  open the driver's address browser (command 16) for ADDRESS, with the\n"
               "          KDXLMRnn.INT of driver number DRIVER in DIRECTORY; print the result and\n"
               "          the address it returned\n"
               "\n"
               "options:\n"
               "  --plugin PATH     the plug-in (default: kdxwnlmr.so beside kdxhost)\n"
               "  --log FILE        also write the host log to FILE\n"
               "  --quiet           run: do not print the log lines of each step\n"
               "  --cycles N        watch: stop after N cycles (default 0: until interrupted)\n"
               "  --interval MS     watch: pause between cycles (default 1000)\n"
               "\n"
               "A plant directory holds tags.txt, TmxPlant.ini and the drivers' KDXLMRnn.INT files;\n"
               "see tools/kdxhost/README.md.\n",
               out);
}

struct Arguments {
    std::string command;
    std::vector<std::string> positional;
    HostOptions host;
    bool quiet = false;
    std::int64_t cycles = 0;
    std::int64_t intervalMs = 1000;
};

bool parseArguments(int argc, char **argv, Arguments &args, std::string &error) {
    if (argc < 2) {
        error = "no command given";
        return false;
    }
    args.command = argv[1];
    for (int k = 2; k < argc; ++k) {
        const std::string word = argv[k];
        auto value = [&](std::string &out) {
            if (k + 1 >= argc) {
                error = "option " + word + " needs a value";
                return false;
            }
            out = argv[++k];
            return true;
        };
        std::string text;
        if (word == "--plugin") {
            if (!value(args.host.pluginPath)) return false;
        } else if (word == "--log") {
            if (!value(args.host.logFile)) return false;
        } else if (word == "--quiet") {
            args.quiet = true;
        } else if (word == "--cycles" || word == "--interval") {
            if (!value(text)) return false;
            const auto number = parseInteger(text, 0, word == "--cycles" ? 100000000 : kMaxWaitMs);
            if (!number) {
                error = "option " + word + " needs a number, not '" + text + "'";
                return false;
            }
            (word == "--cycles" ? args.cycles : args.intervalMs) = *number;
        } else if (word.size() > 1 && word[0] == '-') {
            error = "unknown option '" + word + "'";
            return false;
        } else {
            args.positional.push_back(word);
        }
    }
    return true;
}

void printHostLog() {
    std::printf("host log:\n");
    char line[1024];
    for (uint32_t i = 0; i < TvxSimLogCount(); ++i) {
        int32_t level = 0;
        TvxSimLogLine(i, &level, line, sizeof line);
        std::printf("  [%d] %s\n", level, line);
    }
}

int showInfo(const std::string &pluginPath) {
    Plugin plugin;
    if (!plugin.load(pluginPath)) {
        std::fprintf(stderr, "kdxhost: %s\n", plugin.error().c_str());
        return kExitUsage;
    }
    KdxInfo info{};
    const int32_t result = plugin.call(KDX_GET_INFO, nullptr, 0, &info);
    std::printf("driver information of %s (result %d)\n", pluginPath.c_str(), result);
    std::printf("  id                  %u\n", info.id);
    std::printf("  vendor              %s\n", info.vendorText ? info.vendorText : "(none)");
    std::printf("  install text        \"%s\"\n", info.installText ? info.installText : "");
    std::printf("  driver object size  %u bytes\n", info.driverObjectSize);
    std::printf("  version             %u\n", info.version);
    std::printf("  capabilities        %u\n", info.capabilities);
    printHostLog();
    return result == 0 ? 0 : kExitFailed;
}

// The scenario file as given, else the same name inside the plant directory.
std::string scenarioPath(const std::string &given, const std::string &plantDirectory) {
    std::error_code error;
    if (std::filesystem::exists(given, error)) return given;
    const std::string inside = plantDirectory + "/" + given;
    if (std::filesystem::exists(inside, error)) return inside;
    return given;
}

struct Files {
    TagList tags;
    Scenario scenario;
    std::vector<std::string> errors;
};

// Reads the tag list and, when named, the scenario; every mistake lands in errors.
Files readFiles(const std::string &plantDirectory, const std::string &scenarioName) {
    Files files;
    const std::string tagFile = plantDirectory + "/" + kTagFileName;
    const auto tagText = readFile(tagFile);
    if (!tagText) {
        files.errors.push_back("cannot read the tag list '" + tagFile + "'");
        return files;
    }
    files.tags = parseTagList(*tagText, tagFile);
    files.errors = files.tags.errors;
    if (files.tags.tags.empty() && files.errors.empty()) files.errors.push_back(tagFile + ": the tag list names no tag");
    if (scenarioName.empty()) return files;
    const std::string path = scenarioPath(scenarioName, plantDirectory);
    const auto scenarioText = readFile(path);
    if (!scenarioText) {
        files.errors.push_back("cannot read the scenario '" + scenarioName + "'");
        return files;
    }
    files.scenario = parseScenario(*scenarioText, path);
    files.errors.insert(files.errors.end(), files.scenario.errors.begin(), files.scenario.errors.end());
    const auto unknown = checkScenarioTags(files.scenario, files.tags, path);
    files.errors.insert(files.errors.end(), unknown.begin(), unknown.end());
    return files;
}

bool reportErrors(const Files &files) {
    for (const std::string &error : files.errors) std::fprintf(stderr, "kdxhost: %s\n", error.c_str());
    return files.errors.empty();
}

int check(const Arguments &args) {
    if (args.positional.empty() || args.positional.size() > 2) {
        usage(stderr);
        return kExitUsage;
    }
    const Files files = readFiles(args.positional[0], args.positional.size() == 2 ? args.positional[1] : "");
    if (!reportErrors(files)) return kExitUsage;
    std::printf("%zu tags, %zu steps: no mistakes found\n", files.tags.tags.size(), files.scenario.steps.size());
    return 0;
}

HostOptions hostOptions(const Arguments &args) {
    HostOptions options = args.host;
    options.plantDirectory = args.positional[0];
    return options;
}

// Opens the plant's tags and cold-starts its drivers; false after saying why.
bool startHost(Host &host, const Files &files) {
    std::string error;
    if (!host.open(files.tags, error)) {
        std::fprintf(stderr, "kdxhost: %s\n", error.c_str());
        return false;
    }
    host.start();
    return true;
}

int run(const Arguments &args) {
    if (args.positional.size() != 2) {
        usage(stderr);
        return kExitUsage;
    }
    const Files files = readFiles(args.positional[0], args.positional[1]);
    if (!reportErrors(files)) return kExitUsage;
    Host host(hostOptions(args));
    if (!startHost(host, files)) return kExitUsage;
    Runner runner(host, stdout, RunOptions{!args.quiet});
    runner.reportStart();
    const int failed = runner.run(files.scenario);
    host.end();
    const std::size_t steps = files.scenario.steps.size();
    std::printf("%s: %zu steps, %zu passed, %d failed\n", args.positional[1].c_str(), steps,
                steps - static_cast<std::size_t>(failed), failed);
    return failed == 0 ? 0 : kExitFailed;
}

// The table, and under it what the host found wrong at its start (a redrawn screen would wipe
// lines printed before it).
std::vector<std::string> withWarnings(std::vector<std::string> lines, const std::vector<std::string> &warnings) {
    for (const std::string &warning : warnings) lines.push_back("warning: " + warning);
    return lines;
}

int watch(const Arguments &args) {
    if (args.positional.size() != 1) {
        usage(stderr);
        return kExitUsage;
    }
    const Files files = readFiles(args.positional[0], "");
    if (!reportErrors(files)) return kExitUsage;
    Host host(hostOptions(args));
    if (!startHost(host, files)) return kExitUsage;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    Screen screen(stdout, ::isatty(STDOUT_FILENO) != 0);
    for (std::int64_t cycle = 1; !g_interrupted && (args.cycles == 0 || cycle <= args.cycles); ++cycle) {
        const Host::CycleSummary summary = host.sampleCycle();
        screen.show("cycle " + std::to_string(cycle) + ": " + std::to_string(summary.read) + " reads, " +
                        std::to_string(summary.failed) + " with a non-zero result, " +
                        std::to_string(summary.skipped) + " tags not sampled",
                    withWarnings(tableLines(host), host.warnings()));
        if (args.cycles != 0 && cycle == args.cycles) break;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(args.intervalMs);
        while (!g_interrupted && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    host.end();
    return 0;
}


// browse: the driver's address browser (command 16) for ADDRESS, reading DIRECTORY's
// KDXLMRnn.INT of driver number DRIVER; prints the result and the text it returned.
int browse(const Arguments &args) {
    if (args.positional.size() != 3) {
        usage(stderr);
        return kExitUsage;
    }
    const auto number = parseInteger(args.positional[1], 1, 99);
    if (!number) {
        std::fprintf(stderr, "kdxhost: the driver number must be 1 to 99, not '%s'\n", args.positional[1].c_str());
        return kExitUsage;
    }
    std::error_code error;
    // Paths are taken before the change of directory: the browser reads .\KDXLMRnn.INT there.
    const std::string pluginPath = args.host.pluginPath.empty()
                                       ? programDirectory() + "/kdxwnlmr.so"
                                       : std::filesystem::absolute(args.host.pluginPath, error).string();
    const std::string logFile =
        args.host.logFile.empty() ? std::string() : std::filesystem::absolute(args.host.logFile, error).string();
    std::filesystem::current_path(args.positional[0], error);
    if (error) {
        std::fprintf(stderr, "kdxhost: cannot change into '%s': %s\n", args.positional[0].c_str(),
                     error.message().c_str());
        return kExitUsage;
    }
    if (!logFile.empty() && TvxSimSetLogFile(logFile.c_str()) != TVX_OK) {
        std::fprintf(stderr, "warning: cannot write the log file '%s'\n", args.host.logFile.c_str());
    }
    Plugin plugin;
    if (!plugin.load(pluginPath)) {
        std::fprintf(stderr, "kdxhost: %s\n", plugin.error().c_str());
        return kExitUsage;
    }
    char text[256] = {}; // the caller's buffer that the browser writes within
    std::snprintf(text, sizeof text, "%s", args.positional[2].c_str());
    KdxBrowseRequest request{text, nullptr};
    const int32_t result = plugin.call(KDX_BROWSE_ADDRESS, nullptr, static_cast<uint32_t>(*number), &request);
    std::printf("result %d (%s)\n", result, result == 0 ? "accepted" : "cancelled or busy");
    std::printf("address %s\n", text);
    printHostLog();
    if (!logFile.empty()) TvxSimSetLogFile(nullptr);
    return result == 0 ? 0 : kExitFailed;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    Arguments args;
    std::string error;
    if (!parseArguments(argc, argv, args, error)) {
        std::fprintf(stderr, "kdxhost: %s\n", error.c_str());
        usage(stderr);
        return kExitUsage;
    }
    if (args.command == "info" && args.positional.size() == 1) return showInfo(args.positional[0]);
    if (args.command == "check") return check(args);
    if (args.command == "run") return run(args);
    if (args.command == "watch") return watch(args);
    if (args.command == "browse") return browse(args);
    std::fprintf(stderr, "kdxhost: unknown command or arguments\n");
    usage(stderr);
    return kExitUsage;
}
