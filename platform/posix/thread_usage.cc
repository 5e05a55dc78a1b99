#include "platform/thread_usage.h"

#include <sys/resource.h>
#include <time.h>

namespace platform {

bool currentThreadUsage(ThreadUsage &usage) {
    // The thread's CPU clock has nanoseconds; getrusage's times only the scheduler tick's grain.
    timespec cpu{};
    rusage counts{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0 || ::getrusage(RUSAGE_THREAD, &counts) != 0) {
        return false;
    }
    usage.cpuMs = static_cast<double>(cpu.tv_sec) * 1000.0 + static_cast<double>(cpu.tv_nsec) / 1e6;
    usage.voluntarySwitches = counts.ru_nvcsw;
    return true;
}

} // namespace platform
