#include "platform/environment.h"

#include <cstdlib>

namespace platform {

bool validEnvironmentName(const std::string &name) { return !name.empty() && name.find('=') == std::string::npos; }

// The C library's copy is the one read: the suite's libraries read variables with getenv, and on
// Windows _putenv_s changes that copy and the process's environment together.
std::optional<std::string> environmentVariable(const std::string &name) {
    if (!validEnvironmentName(name)) return std::nullopt;
    const char *value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

} // namespace platform
