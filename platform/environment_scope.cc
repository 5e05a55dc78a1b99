/*
 * Saves a variable's old value, then changes it; the destructor writes that value back or removes
 * the variable.
 */
#include "platform/environment.h"

#include <utility>

namespace platform {

// name_ is declared before previous_, so it is already filled when the lookup uses it; the
// parameter has been moved from by then.
EnvironmentScope::EnvironmentScope(std::string name, const std::optional<std::string> &value)
    : name_(std::move(name)), previous_(environmentVariable(name_)) {
    if (value) {
        setEnvironmentVariable(name_, *value);
    } else {
        unsetEnvironmentVariable(name_);
    }
}

EnvironmentScope::~EnvironmentScope() {
    if (previous_) {
        setEnvironmentVariable(name_, *previous_);
    } else {
        unsetEnvironmentVariable(name_);
    }
}

} // namespace platform
