#include "platform/filesystem.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "platform/path.h"

namespace platform {

std::string currentDirectory() {
    // Called for every relative file name: the usual length needs no heap buffer.
    char local[4096];
    if (::getcwd(local, sizeof local) != nullptr) {
        return std::string(local);
    }
    if (errno != ERANGE) {
        return {};
    }
    std::vector<char> buffer(2 * sizeof local);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            return std::string(buffer.data());
        }
        // Paths longer than the buffer: grow within reason, give up on other errors.
        if (errno != ERANGE || buffer.size() >= (1u << 20)) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool setCurrentDirectory(const std::string &path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

std::string temporaryDirectory() {
    const char *variable = std::getenv("TMPDIR");
    return variable != nullptr && variable[0] != '\0' ? std::string(variable) : std::string("/tmp");
}

std::string createUniqueDirectory(const std::string &prefix, const std::string &parent) {
    std::string pattern = joinPath(parent.empty() ? temporaryDirectory() : parent, prefix + "XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

} // namespace platform
