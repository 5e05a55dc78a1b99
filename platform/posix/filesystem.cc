#include "platform/filesystem.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace platform {

std::string currentDirectory() {
    std::vector<char> buffer(4096);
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

bool setCurrentDirectory(const std::string &path) {
    return !path.empty() && ::chdir(path.c_str()) == 0;
}

} // namespace platform
