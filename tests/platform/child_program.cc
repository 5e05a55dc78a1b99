// The child of the child-process tests. Usage: platform_child COMMAND [ARGUMENT]
//   echo       answers each line of its input with "got <line>", exits 0 at the end of input
//   exit N     exits with N
//   env NAME   prints NAME's value, or "<unset>"
//   both       writes "out" to its output and "err" to its error, exits 0
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char **argv) {
#if defined(_WIN32)
    // Lines end in LF as on POSIX, so that the tests read the same bytes on both systems.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "echo") {
        std::string line;
        while (std::getline(std::cin, line)) std::cout << "got " << line << std::endl;
        return 0;
    }
    if (command == "exit" && argc > 2) return std::atoi(argv[2]);
    if (command == "env" && argc > 2) {
        const char *value = std::getenv(argv[2]);
        std::cout << (value != nullptr ? value : "<unset>") << std::endl;
        return 0;
    }
    if (command == "both") {
        std::cout << "out" << std::endl;
        std::cerr << "err" << std::endl;
        return 0;
    }
    std::fprintf(stderr, "usage: platform_child echo | exit N | env NAME | both\n");
    return 2;
}
