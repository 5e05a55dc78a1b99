#include "platform/environment.h"

#include <cstdlib>

namespace platform {

// An empty value removes the variable: the C library holds no empty ones.
bool setEnvironmentVariable(const std::string &name, const std::string &value, bool overwrite) {
    if (!validEnvironmentName(name)) return false;
    if (!overwrite && std::getenv(name.c_str()) != nullptr) return true;
    return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

bool unsetEnvironmentVariable(const std::string &name) {
    return validEnvironmentName(name) && ::_putenv_s(name.c_str(), "") == 0;
}

} // namespace platform
