/*
 * Measures what the calling process is using: its threads, its open handles and the bytes in use
 * on its C heap. processUsage asks for the three figures one after another, each from a different
 * source, so they don't describe a single instant. No failure is reported to the caller: a thread
 * snapshot or system handle list that can't be had counts as 0.
 */
#include "platform/process_usage.h"

#include <malloc.h>
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstddef>
#include <vector>

namespace platform {
namespace {

std::size_t threadsOfThisProcess() {
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // check in the loop.
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD self = ::GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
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
    // A null entry pointer starts the walk at the first block.
    block._pentry = nullptr;
    // Any status but _HEAPOK ends the walk, so damage found midway yields the sum up to that
    // point.
    while (::_heapwalk(&block) == _HEAPOK) {
        if (block._useflag == _USEDENTRY) bytes += block._size;
    }
    return bytes;
}

// The system's list of every handle (its legacy form, which every version answers), counted for
// this process: for where GetProcessHandleCount answers nothing (Wine's answers 0).
std::size_t handlesInSystemList() {
    struct Entry {
        ULONG ownerProcess;
        BYTE objectType;
        BYTE flags;
        USHORT value;
        PVOID object;
        ULONG access;
    };
    struct List {
        ULONG count;
        Entry entries[1];
    };
    using Query = NTSTATUS(WINAPI *)(ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto query =
        ntdll != nullptr
            ? reinterpret_cast<Query>(reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "NtQuerySystemInformation")))
            : nullptr;
    if (query == nullptr) return 0;
    std::vector<unsigned char> buffer(1u << 16);
    NTSTATUS status = 0;
    // The buffer doubles from 64 KiB for as long as the list doesn't fit, up to 256 MiB; a list
    // too long even for that ends with a nonzero status and counts as 0.
    while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), nullptr)) ==
               kInfoLengthMismatch &&
           buffer.size() < (1u << 28)) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) return 0;
    const ULONG listed = reinterpret_cast<const List *>(buffer.data())->count;
    const auto *entries = reinterpret_cast<const Entry *>(buffer.data() + offsetof(List, entries));
    // How many whole entries the buffer can hold. The loop stops at this or at the reported count,
    // whichever is smaller, so it can't read past the buffer.
    const std::size_t room = (buffer.size() - offsetof(List, entries)) / sizeof(Entry);
    const DWORD self = ::GetCurrentProcessId();
    std::size_t count = 0;
    for (std::size_t k = 0; k < listed && k < room; ++k) {
        if (entries[k].ownerProcess == self) ++count;
    }
    return count;
}

} // namespace

ProcessUsage processUsage() {
    ProcessUsage usage;
    usage.threads = threadsOfThisProcess();
    DWORD handles = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &handles) != 0) usage.handles = handles;
    if (usage.handles == 0) usage.handles = handlesInSystemList();
    usage.heapBytes = heapInUse();
    return usage;
}

} // namespace platform
