/*
 * Supplies wall-clock time, which a test can replace through one shared atomic pointer, and
 * elapsed time from the monotonic clock, which the replacement does not affect.
 */
#include "platform/clock.h"

#include <atomic>
#include <time.h>

namespace platform {
namespace {

// Null selects the system clock. The object is not owned and must outlive every call that may
// still use it.
std::atomic<WallClock *> g_wallClock{nullptr};

std::int64_t systemMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::uint64_t monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// Division rounding towards minus infinity, so times before 1970 map to the right second.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t q = value / divisor;
    // Integer division truncates towards zero: -1500 / 1000 gives -1 with remainder -500, so one
    // is subtracted and the result is -2.
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) {
        --q;
    }
    return q;
}

} // namespace

std::int64_t wallClockMilliseconds() {
    WallClock *clock = g_wallClock.load(std::memory_order_acquire);
    return clock != nullptr ? clock->nowMilliseconds() : systemMilliseconds();
}

std::int64_t wallClockSeconds() { return floorDiv(wallClockMilliseconds(), 1000); }

bool localTime(std::int64_t seconds, std::tm &out) {
    // Rejects a value that a narrower time_t would cut off, which would otherwise convert to a
    // wrong date.
    if (static_cast<std::int64_t>(static_cast<time_t>(seconds)) != seconds) {
        return false;
    }
    const time_t value = static_cast<time_t>(seconds);
    return ::localtime_r(&value, &out) != nullptr;
}

// Wraps to 0 after 2^32 ms, about 49.7 days, so intervals need unsigned 32-bit subtraction.
std::uint32_t tickCountMs() { return static_cast<std::uint32_t>(monotonicNanoseconds() / 1000000u); }

std::uint64_t highResolutionCounter() {
    // Never zero, so callers may use 0 as "not started".
    const std::uint64_t value = monotonicNanoseconds();
    return value != 0 ? value : 1;
}

// Matches the counter's nanoseconds: a difference of 2500000000 is 2.5 seconds.
std::uint64_t highResolutionFrequency() { return 1000000000u; }

void setWallClockForTesting(WallClock *clock) { g_wallClock.store(clock, std::memory_order_release); }

} // namespace platform
