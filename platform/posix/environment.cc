/*
 * Changes the process environment, passing a name to the C library only when validEnvironmentName
 * accepts it.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

// With overwrite false, an existing variable keeps its value and the call still succeeds.
bool setEnvironmentVariable(const std::string &name, const std::string &value, bool overwrite) {
    return validEnvironmentName(name) && ::setenv(name.c_str(), value.c_str(), overwrite ? 1 : 0) == 0;
}

bool unsetEnvironmentVariable(const std::string &name) {
    return validEnvironmentName(name) && ::unsetenv(name.c_str()) == 0;
}

} // namespace platform
