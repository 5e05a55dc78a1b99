#include "platform/process_usage.h"

#include <malloc.h>
#include <windows.h>
#include <tlhelp32.h>

namespace platform {
namespace {

std::size_t threadsOfThisProcess() {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD self = ::GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more != FALSE; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

// The C library's heap (msvcrt's, which malloc and operator new use), block by block.
std::size_t heapInUse() {
    std::size_t bytes = 0;
    _HEAPINFO block{};
    block._pentry = nullptr;
    while (::_heapwalk(&block) == _HEAPOK) {
        if (block._useflag == _USEDENTRY) bytes += block._size;
    }
    return bytes;
}

} // namespace

ProcessUsage processUsage() {
    ProcessUsage usage;
    usage.threads = threadsOfThisProcess();
    DWORD handles = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &handles) != 0) usage.handles = handles;
    usage.heapBytes = heapInUse();
    return usage;
}

} // namespace platform
