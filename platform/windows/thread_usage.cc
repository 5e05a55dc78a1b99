// Windows counts no voluntary switches per thread; its thread times advance with the clock
// interrupt (about 15.6 ms), fine enough to tell a spin from a sleep.
#include "platform/thread_usage.h"

#include <windows.h>

namespace platform {
namespace {

double milliseconds(const FILETIME &time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 10000.0; // 100 ns units
}

} // namespace

bool currentThreadUsage(ThreadUsage &usage) {
    FILETIME created, ended, kernel, user;
    if (::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user) == 0) return false;
    usage.cpuMs = milliseconds(kernel) + milliseconds(user);
    usage.voluntarySwitches = -1;
    return true;
}

} // namespace platform
