#include "platform/process_usage.h"

#include <dirent.h>
#include <malloc.h>

// A sanitizer's allocator keeps its own heap, which the C library's counts do not see.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KDX_OWN_HEAP_COUNTED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KDX_OWN_HEAP_COUNTED 0
#endif
#endif
#ifndef KDX_OWN_HEAP_COUNTED
#define KDX_OWN_HEAP_COUNTED 1
#endif

namespace platform {
namespace {

// Entries of a /proc directory, without "." and "..".
std::size_t entriesOf(const char *directory) {
    DIR *listing = ::opendir(directory);
    if (listing == nullptr) return 0;
    std::size_t count = 0;
    while (const dirent *entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(listing);
    return count;
}

} // namespace

ProcessUsage processUsage() {
    ProcessUsage usage;
    usage.threads = entriesOf("/proc/self/task");
    // The listing's own descriptor is among them, in every count alike.
    usage.handles = entriesOf("/proc/self/fd");
#if KDX_OWN_HEAP_COUNTED && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 heap = ::mallinfo2();
    usage.heapBytes = heap.uordblks + heap.hblkhd;
#endif
    return usage;
}

} // namespace platform
