#include "platform/stop_request.h"

#include <atomic>
#include <windows.h>

namespace platform {
namespace {

std::atomic<int> g_reason{static_cast<int>(StopReason::None)};

// The console control handler runs on a thread of its own. Returning TRUE keeps the process
// alive for the clean end (a console that closes gives it a few seconds); a second request
// returns FALSE, and the system ends the process as it would have.
BOOL WINAPI onControl(DWORD event) {
    StopReason reason = StopReason::None;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: reason = StopReason::Interrupt; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: reason = StopReason::Terminate; break;
    default: return FALSE;
    }
    int none = static_cast<int>(StopReason::None);
    return g_reason.compare_exchange_strong(none, static_cast<int>(reason)) ? TRUE : FALSE;
}

} // namespace

void watchStopRequests() { ::SetConsoleCtrlHandler(&onControl, TRUE); }

StopReason stopRequested() { return static_cast<StopReason>(g_reason.load()); }

bool sleepUnlessStopped(unsigned milliseconds) {
    constexpr unsigned kPollMs = 10;
    const ULONGLONG until = ::GetTickCount64() + milliseconds;
    for (;;) {
        if (stopRequested() != StopReason::None) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= until) return false;
        const ULONGLONG left = until - now;
        ::Sleep(static_cast<DWORD>(left < kPollMs ? left : kPollMs));
    }
}

// The statuses a POSIX shell reports, so that scripts read one set of numbers everywhere.
int stopExitStatus(StopReason reason) {
    switch (reason) {
    case StopReason::None: return 0;
    case StopReason::Interrupt: return 130;
    case StopReason::Terminate: return 143;
    }
    return 0;
}

} // namespace platform
