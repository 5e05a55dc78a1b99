// Loads one VektCom.Dll through the platform loader, says whether it loaded, then follows
// commands from stdin so a test can hold the library, use it and let it go at chosen moments:
//   tick  -> "<elapsed> <current>" from ComGetTickCountFromLastCall
//   free  -> unloads the library, "freed"
//   exit (or end of input) -> ends the process
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/library.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vektcom_probe <path of VektCom.Dll>\n");
        return 2;
    }
    platform::LibraryHandle library = platform::loadLibrary(argv[1]);
    std::cout << (library != nullptr ? "loaded" : "refused") << std::endl;

    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "exit") break;
        if (command == "tick") {
            using Function = std::uint32_t (*)(std::uint32_t *);
            auto fromLastCall = platform::findFunction<Function>(library, "ComGetTickCountFromLastCall");
            if (fromLastCall == nullptr) {
                std::cout << "no library" << std::endl;
                continue;
            }
            std::uint32_t current = 0;
            const std::uint32_t elapsed = fromLastCall(&current);
            std::cout << elapsed << ' ' << current << std::endl;
        } else if (command == "free") {
            platform::freeLibrary(library);
            library = nullptr;
            std::cout << "freed" << std::endl;
        } else {
            std::cout << "unknown command" << std::endl;
        }
    }
    return 0;
}
