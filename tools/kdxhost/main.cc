// kdxhost: a command-line stand-in for the SCADA host. It uses a driver plug-in only through
// KdxMain, as the real host does, on top of the host kernel stand-in, and points the
// communication library stand-in at a plant of simulated controllers.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/stop_request.h"
#include "tools/kdxhost/commands.h"

int main(int argc, char **argv) {
    using namespace kdxhost;
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fprintf(stderr, "kdxhost: no command given\n");
        printOverview(stderr);
        return kExitUsage;
    }
    if (words[0] == "-h" || words[0] == "--help" || words[0] == "help") {
        const Command *command = words.size() > 1 ? findCommand(words[1]) : nullptr;
        if (command != nullptr) {
            printCommandHelp(stdout, *command);
        } else {
            printOverview(stdout);
        }
        return kExitOk;
    }
    if (words[0] == "--version") {
        std::printf("%s\n", versionText().c_str());
        return kExitOk;
    }
    const Command *command = findCommand(words[0]);
    if (command == nullptr) {
        std::fprintf(stderr, "kdxhost: unknown command '%s'\n", words[0].c_str());
        printOverview(stderr);
        return kExitUsage;
    }
    Options options;
    options.command = command->name;
    std::string error;
    if (!parseOptions({words.begin() + 1, words.end()}, command->options, options, error)) {
        std::fprintf(stderr, "kdxhost %s: %s (kdxhost %s --help lists them)\n", command->name, error.c_str(),
                     command->name);
        return kExitUsage;
    }
    if (options.help) {
        printCommandHelp(stdout, *command);
        return kExitOk;
    }
    if (options.positional.size() < command->minPositional || options.positional.size() > command->maxPositional) {
        std::fprintf(stderr, "kdxhost %s: wrong number of arguments\nusage: kdxhost %s %s\n", command->name,
                     command->name, command->synopsis);
        return kExitUsage;
    }
    // Ctrl+C and SIGTERM end the drivers cleanly instead of killing the process under them.
    platform::watchStopRequests();
    return command->handler(options);
}
