#include "platform/process.h"

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace platform {

std::int32_t currentProcessId() { return static_cast<std::int32_t>(::getpid()); }

bool processExists(std::int32_t pid) {
    if (pid <= 0) return false;
    // EPERM: alive, only not ours to signal. A zombie still counts until it is reaped.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

} // namespace platform
