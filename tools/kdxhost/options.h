// The command line: the options every command shares, which of them each command takes, and
// their parsing. The commands themselves and their help are in commands.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kdxhost/host.h"

namespace kdxhost {

enum class Verbosity { Quiet, Normal, Verbose };
enum class OutputFormat { Table, Csv, Json };

// One bit per option, so that a command names the options it takes as one set.
enum Option : std::uint32_t {
    kOptPlugin = 1u << 0,
    kOptLog = 1u << 1,
    kOptQuiet = 1u << 2,
    kOptVerbose = 1u << 3,
    kOptTimestamps = 1u << 4,
    kOptHex = 1u << 5,
    kOptDial = 1u << 6,
    kOptCycles = 1u << 7,
    kOptInterval = 1u << 8,
    kOptFormat = 1u << 9,
    kOptOutput = 1u << 10,
    kOptDriver = 1u << 11,
};

struct Options {
    std::string command;
    std::vector<std::string> positional;
    HostOptions host;
    bool help = false;
    Verbosity verbosity = Verbosity::Normal;
    bool timestamps = false; // log lines on the terminal carry their time
    bool hex = false;        // integer values in hexadecimal
    bool dial = false;       // dial the modem channels before the first request
    std::int64_t cycles = 0;
    std::int64_t intervalMs = 1000;
    OutputFormat format = OutputFormat::Table;
    std::string outputFile;   // empty: standard output
    std::uint32_t driver = 1; // the driver number of a bare address
};

// Parses the words after the command name. `allowed` is the command's set of options; any
// other option is a mistake. False with the reason.
bool parseOptions(const std::vector<std::string> &words, std::uint32_t allowed, Options &options, std::string &error);

// The lines that describe the options of a set, for a command's help.
std::string optionHelp(std::uint32_t options);

} // namespace kdxhost
