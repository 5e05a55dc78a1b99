#include "platform/process.h"

#include <windows.h>

namespace platform {

std::int32_t currentProcessId() { return static_cast<std::int32_t>(::GetCurrentProcessId()); }

bool processExists(std::int32_t pid) {
    if (pid <= 0) return false;
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        // Access denied: it exists, only not ours to open. An invalid id: it does not.
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    }
    // A process that has ended but whose handle someone still holds is gone for our purposes;
    // unlike a POSIX zombie, nothing reaps it.
    const DWORD state = ::WaitForSingleObject(process, 0);
    ::CloseHandle(process);
    return state == WAIT_TIMEOUT;
}

} // namespace platform
