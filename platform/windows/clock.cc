/*
 * Supplies wall-clock time, local time and two counters for measuring intervals. Wall-clock
 * readings go through a replaceable clock held in one atomic pointer and fall back to the system
 * time while it is null; the seconds are derived from the same milliseconds. The counters ignore
 * that replacement.
 */
#include "platform/clock.h"

#include <atomic>
#include <windows.h>

#include "platform/windows/time_conversion.h"

namespace platform {
namespace {

// Not owned: a clock set here must outlive its use by other threads.
std::atomic<WallClock *> g_wallClock{nullptr};

std::int64_t systemMilliseconds() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return windows::unixMillisecondsOf(now);
}

// Rounds down where plain division rounds toward zero: -1500 / 1000 gives -1 with a remainder, so
// the result is -2. Times before 1970 need this.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t q = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) {
        --q;
    }
    return q;
}

// The fallback of 1000 per second fits the millisecond ticks that highResolutionCounter() falls
// back to.
std::uint64_t performanceFrequency() {
    LARGE_INTEGER frequency{};
    return ::QueryPerformanceFrequency(&frequency) != 0 && frequency.QuadPart > 0
               ? static_cast<std::uint64_t>(frequency.QuadPart)
               : 1000u;
}

} // namespace

std::int64_t wallClockMilliseconds() {
    WallClock *clock = g_wallClock.load(std::memory_order_acquire);
    return clock != nullptr ? clock->nowMilliseconds() : systemMilliseconds();
}

std::int64_t wallClockSeconds() { return floorDiv(wallClockMilliseconds(), 1000); }

bool localTime(std::int64_t seconds, std::tm &out) { return windows::localTimeOf(seconds, out); }

// Wraps to 0 after 2^32 ms, about 49.7 days; unsigned differences stay right across one wrap.
std::uint32_t tickCountMs() { return static_cast<std::uint32_t>(::GetTickCount64()); }

std::uint64_t highResolutionCounter() {
    LARGE_INTEGER counter{};
    if (::QueryPerformanceCounter(&counter) == 0 || counter.QuadPart <= 0) {
        return static_cast<std::uint64_t>(::GetTickCount64()) + 1;
    }
    return static_cast<std::uint64_t>(counter.QuadPart);
}

std::uint64_t highResolutionFrequency() {
    static const std::uint64_t frequency = performanceFrequency();
    return frequency;
}

void setWallClockForTesting(WallClock *clock) { g_wallClock.store(clock, std::memory_order_release); }

} // namespace platform
