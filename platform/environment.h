// The process's environment variables. The environment is process-wide and the system does not
// guard it: change it only where no other thread reads or changes it meanwhile (a program's
// start, a test's set-up and tear-down).
#pragma once

#include <optional>
#include <string>

namespace platform {

// Whether `name` can name a variable: not empty, no '='. Any thread.
bool validEnvironmentName(const std::string &name);

// The value of `name`; nullopt when it is not set. Any thread.
std::optional<std::string> environmentVariable(const std::string &name);

// Sets `name` to `value`, or keeps an existing value when `overwrite` is false. An empty value
// is kept as one on POSIX; on Windows, whose C library holds no empty values, it removes the
// variable. False on an invalid name (empty or containing '=') or a system error.
bool setEnvironmentVariable(const std::string &name, const std::string &value, bool overwrite = true);

// Removes `name`; true also when it was not set. False on an invalid name or a system error.
bool unsetEnvironmentVariable(const std::string &name);

// Sets (or, without a value, removes) a variable for the lifetime of the scope and puts back
// what was there before at its end.
class EnvironmentScope {
public:
    EnvironmentScope(std::string name, const std::optional<std::string> &value);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope &) = delete;
    EnvironmentScope &operator=(const EnvironmentScope &) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace platform
