#include "platform/environment.h"

#include <cstdlib>

namespace platform {
namespace {

bool validName(const std::string &name) { return !name.empty() && name.find('=') == std::string::npos; }

} // namespace

std::optional<std::string> environmentVariable(const std::string &name) {
    if (!validName(name)) return std::nullopt;
    const char *value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool setEnvironmentVariable(const std::string &name, const std::string &value, bool overwrite) {
    return validName(name) && ::setenv(name.c_str(), value.c_str(), overwrite ? 1 : 0) == 0;
}

bool unsetEnvironmentVariable(const std::string &name) {
    return validName(name) && ::unsetenv(name.c_str()) == 0;
}

} // namespace platform
