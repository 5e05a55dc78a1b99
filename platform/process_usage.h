// What the calling process holds at a moment: its threads, its open handles and its heap in use.
// For tests and diagnostics that look for leaks: counts taken before and after some work.
#pragma once

#include <cstddef>

namespace platform {

struct ProcessUsage {
    std::size_t threads = 0;   // threads of the process, the caller included
    std::size_t handles = 0;   // open handles (on POSIX: file descriptors)
    std::size_t heapBytes = 0; // bytes the C library's heap has handed out and not got back
};

// Each count as the system gives it now; a count it does not give stays 0 (a sanitizer's heap,
// for one, is not the C library's). Reads the system's lists: not for a hot path. Any thread.
ProcessUsage processUsage();

} // namespace platform
