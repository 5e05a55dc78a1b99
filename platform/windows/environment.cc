#include "platform/environment.h"

#include <cstdlib>

namespace platform {
namespace {

bool validName(const std::string &name) { return !name.empty() && name.find('=') == std::string::npos; }

} // namespace

// The C library's copy is the one read: the suite's libraries read variables with getenv, and
// _putenv_s changes that copy and the process's environment together.
std::optional<std::string> environmentVariable(const std::string &name) {
    if (!validName(name)) return std::nullopt;
    const char *value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// An empty value removes the variable: the C library holds no empty ones.
bool setEnvironmentVariable(const std::string &name, const std::string &value, bool overwrite) {
    if (!validName(name)) return false;
    if (!overwrite && std::getenv(name.c_str()) != nullptr) return true;
    return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

bool unsetEnvironmentVariable(const std::string &name) {
    return validName(name) && ::_putenv_s(name.c_str(), "") == 0;
}

} // namespace platform
