/*
 * Ties each command's name to the function that runs it, the options it takes, its argument counts
 * and its help texts, all in one constant table. The lookup, the list of commands and the help of
 * a single command read the same rows, so a command added to the table appears in all three.
 * Pointers handed out by the lookup stay valid for the whole run, as the table is never changed or
 * freed.
 */
#include "tools/kdxhost/commands.h"

#include <cstdint>

namespace kdxhost {
namespace {

constexpr std::uint32_t kHostOptions = kOptPlugin | kOptLog;
constexpr std::uint32_t kOutputOptions = kOptQuiet | kOptVerbose | kOptTimestamps | kOptHex;
// As an upper bound for the arguments this sets no limit, since no count can exceed it.
constexpr std::size_t kAny = SIZE_MAX;

// Each row holds the name, function, option mask, least and most positional arguments, synopsis,
// summary and details. The functions index options.positional directly, so the least count must
// cover what they read: browseCommand uses elements 0 to 2 and has 3, while checkCommand tests for
// its optional second one itself. The details must end in a newline, because the options follow
// them directly, and they state exit statuses that have to be kept in step with the functions. The
// order here is the order of the printed list.
const Command kCommands[] = {
    {"info", infoCommand, 0, 1, 1, "PLUGIN", "load a plug-in and show its driver information",
     "Loads PLUGIN, asks it for its driver information (command 14) and prints it with the\n"
     "host log lines the call produced. Exit status 1 when the plug-in answers a non-zero result.\n"},
    {"check", checkCommand, kHostOptions, 1, 2, "[options] PLANT_DIR [SCENARIO]",
     "read the plant's files (and a scenario) and report every mistake",
     "Reads everything a run would read, has every tag's address checked by the plug-in and\n"
     "reports each mistake as 'file:line: message' ('file:line: warning: message' for what a\n"
     "reader ignores or replaces). The plant is not run. Exit status 2 when there is any.\n"},
    {"run", runCommand, kHostOptions | kOutputOptions, 2, 2, "[options] PLANT_DIR SCENARIO",
     "start the plant's drivers, run the scenario's steps, end the drivers",
     "Cold-starts the drivers of the plant, has every tag's address checked, runs the steps\n"
     "of SCENARIO (looked up as given, then in PLANT_DIR) and ends the drivers. Each step is\n"
     "printed with its outcome; under a failed or refused request come the driver's log lines\n"
     "that explain it. Exit status 1 when a step failed; Ctrl+C or SIGTERM ends the drivers,\n"
     "prints the summary and exits with 130 or 143.\n"},
    {"watch", watchCommand, kHostOptions | kOptHex | kOptDial | kOptCycles | kOptInterval | kOptFormat | kOptOutput, 1,
     1, "[options] PLANT_DIR", "start the drivers and sample every tag in cycles, showing the values",
     "Samples the tags in cycles, as the host does, and shows the value table after each\n"
     "(redrawn in place on a terminal), or writes each cycle as CSV rows or one JSON object\n"
     "(--format). A tag that is not read says why. Ctrl+C or SIGTERM ends the drivers, prints\n"
     "the summary and exits with 130 or 143.\n"},
    {"read", readCommand, kHostOptions | kOutputOptions | kOptDial | kOptDriver, 2, kAny,
     "[options] PLANT_DIR TAG|ADDRESS[:TYPE]...", "read tags or addresses once and print their values",
     "Starts the plant's drivers as run does, reads each tag once (a name of the tag list, or\n"
     "an address of driver --driver with TYPE, by default the type its letter requires),\n"
     "prints the values and ends the drivers. Exit status 1 when a read was refused or failed.\n"},
    {"write", writeCommand, kHostOptions | kOutputOptions | kOptDial | kOptDriver, 2, kAny,
     "[options] PLANT_DIR TAG|ADDRESS[:TYPE]=VALUE[,VALUE...]...", "write values to tags or addresses once",
     "Starts the plant's drivers as run does, writes each value once (a block takes one value\n"
     "per element, separated by commas) and ends the drivers. Exit status 1 when a write was\n"
     "refused or failed.\n"},
    {"browse", browseCommand, kHostOptions, 3, 3, "[options] DIRECTORY DRIVER ADDRESS",
     "open the driver's address browser for an address",
     "Opens the driver's address browser (command 16) for ADDRESS, with the KDXLMRnn.INT of\n"
     "driver number DRIVER in DIRECTORY, and prints its result and the address it returned.\n"},
};

} // namespace

// Matches the whole name, case included; abbreviations are not found. The result is null for an
// unknown name, which the caller has to test for.
const Command *findCommand(const std::string &name) {
    for (const Command &command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

void printOverview(std::FILE *out) {
    std::fputs("usage: kdxhost COMMAND [options] ARGUMENTS\n"
               "       kdxhost COMMAND --help     the command's own help\n"
               "       kdxhost --version\n\ncommands:\n",
               out);
    // Names are padded to eight columns. The longest now, "browse", leaves two spaces; one of
    // eight letters or more would run into its summary.
    for (const Command &command : kCommands) std::fprintf(out, "  %-8s%s\n", command.name, command.summary);
    std::fputs("\nA plant directory holds tags.txt, TmxPlant.ini and the drivers' KDXLMRnn.INT files;\n"
               "see tools/kdxhost/README.md.\n",
               out);
}

void printCommandHelp(std::FILE *out, const Command &command) {
    std::fprintf(out, "usage: kdxhost %s %s\n\n%s", command.name, command.synopsis, command.details);
    // Built from the same mask as the table row, so the help lists options according to what the
    // command is declared to take.
    std::fprintf(out, "\noptions:\n%s", optionHelp(command.options).c_str());
}

// Begins with a std::string because + cannot join two plain character arrays.
std::string versionText() { return std::string("kdxhost ") + KDXHOST_VERSION; }

} // namespace kdxhost
