// The plant: the simulated controllers a file describes (format in README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/plc/controller.h"

namespace vektdll {

struct Plant {
    std::string path;
    std::vector<Controller> controllers;
    std::vector<std::string> messages; // what the file had wrong, one line each
};

inline constexpr const char *kPlantFileVariable = "TMX_PLANT_FILE";
inline constexpr const char *kPlantFileName = "TmxPlant.ini";

// Reads `path` into a new plant. False when the file does not exist (the plant is then empty
// and says so in its messages). Entries it cannot use are skipped with a message.
bool readPlantFile(const std::string &path, Plant &plant);

// The plant file to use now: $TMX_PLANT_FILE when set, else TmxPlant.ini in the current
// directory when it exists, else TmxPlant.ini beside this library.
std::string discoverPlantFile();

// Number texts as the plant writes them: optional sign, decimal or 0x hexadecimal.
std::optional<std::int64_t> parseInteger(std::string_view text);
// Dotted IPv4 text, first number in the most significant byte.
std::optional<std::uint32_t> parseIpAddress(std::string_view text);
std::string formatIpAddress(std::uint32_t address);

} // namespace vektdll
