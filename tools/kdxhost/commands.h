// kdxhost's commands: each takes the parsed command line and returns the exit status.
#pragma once

#include <cstdio>
#include <string>

#include "tools/kdxhost/options.h"

namespace kdxhost {

// Exit statuses; an interrupted run or watch ends with the status of the signal (130, 143).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // a request or an expectation failed
inline constexpr int kExitUsage = 2;  // a usage mistake, a mistake in a file, a host that cannot start

int infoCommand(const Options &options);
int checkCommand(const Options &options);
int runCommand(const Options &options);
int watchCommand(const Options &options);
int readCommand(const Options &options);
int writeCommand(const Options &options);
int browseCommand(const Options &options);

struct Command {
    const char *name;
    int (*handler)(const Options &);
    std::uint32_t options;     // the options it takes
    std::size_t minPositional; // arguments after the options
    std::size_t maxPositional; // SIZE_MAX: any number
    const char *synopsis;      // after "kdxhost NAME "
    const char *summary;       // one line, for the overview
    const char *details;       // the command's own help, after the synopsis
};

const Command *findCommand(const std::string &name);

void printOverview(std::FILE *out);
void printCommandHelp(std::FILE *out, const Command &command);
// "kdxhost VERSION"
std::string versionText();

} // namespace kdxhost
