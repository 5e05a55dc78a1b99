// What the calling thread has used of the processor, for measurements of how code waits.
#pragma once

#include <cstdint>

namespace platform {

struct ThreadUsage {
    // Processor time the thread has spent running, in user and system mode, in milliseconds.
    double cpuMs = 0;
    // How often the thread gave the processor up by blocking; -1 where the system does not
    // count it.
    std::int64_t voluntarySwitches = -1;
};

// The calling thread's usage so far; false when the system cannot tell.
bool currentThreadUsage(ThreadUsage &usage);

} // namespace platform
