/*
 * Gathers the input of a run from a plant directory: the tag list first, then the named scenario,
 * whose steps are checked against the tags just read. Mistakes of both files are collected in one
 * list, and an empty list is what says that the files can be used.
 */
#include "tools/kdxhost/plant_files.h"

#include <cstdio>
#include <filesystem>

#include "tools/kdxhost/check_report.h"
#include "tools/kdxhost/host.h"
#include "tools/kdxhost/runner.h"
#include "tools/kdxhost/text.h"

namespace kdxhost {

std::string scenarioPath(const std::string &given, const std::string &plantDirectory) {
    std::error_code error;
    // The overload with an error code does not throw when the lookup fails; the path then counts
    // as missing. If neither place has the file, the name comes back unchanged and the caller's
    // read fails.
    if (std::filesystem::exists(given, error)) return given;
    const std::string inside = plantDirectory + "/" + given;
    if (std::filesystem::exists(inside, error)) return inside;
    return given;
}

PlantFiles readPlantFiles(const std::string &plantDirectory, const std::string &scenarioName, bool tagListOptional) {
    PlantFiles files;
    const std::string tagFile = plantDirectory + "/" + kTagFileName;
    std::error_code fsError;
    const bool tagListMissing = !std::filesystem::exists(tagFile, fsError);
    // The list is skipped only when it is both optional and absent. An optional list that exists
    // is still read, and its mistakes count.
    if (!(tagListOptional && tagListMissing)) {
        const auto tagText = readFile(tagFile);
        if (!tagText) {
            files.errors.push_back("cannot read the tag list '" + tagFile + "'");
            return files;
        }
        files.tags = parseTagList(*tagText, tagFile);
        files.errors = files.tags.errors;
        // Reported only when parsing found nothing else, since bad lines may be the reason that no
        // tag is left.
        if (files.tags.tags.empty() && files.errors.empty() && !tagListOptional)
            files.errors.push_back(tagFile + ": the tag list names no tag");
    }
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

bool reportMistakes(const PlantFiles &files) {
    // Listed as check lists them: at most the first mistakes of each file.
    CheckReport report;
    for (const std::string &error : files.errors) report.addLocated(Severity::Error, error);
    report.print(stderr, "kdxhost: ");
    return files.errors.empty();
}

} // namespace kdxhost
