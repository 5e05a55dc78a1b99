// The files of a plant directory that a command reads before anything runs: the tag list and,
// when named, a scenario, with every mistake found in them.
#pragma once

#include <string>
#include <vector>

#include "tools/kdxhost/scenario.h"
#include "tools/kdxhost/tag_list.h"

namespace kdxhost {

struct PlantFiles {
    TagList tags;
    Scenario scenario;
    std::vector<std::string> errors; // "file:line: message" or a whole-file reason
};

// The scenario file as given, else the same name inside the plant directory.
std::string scenarioPath(const std::string &given, const std::string &plantDirectory);

// Reads the tag list and, when scenarioName is not empty, the scenario. A missing tag list is a
// mistake unless tagListOptional.
PlantFiles readPlantFiles(const std::string &plantDirectory, const std::string &scenarioName,
                          bool tagListOptional = false);

// Prints the mistakes to standard error; true when there were none.
bool reportMistakes(const PlantFiles &files);

} // namespace kdxhost
