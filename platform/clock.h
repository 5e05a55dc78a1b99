// Wall clock, local time, calendar conversion, a millisecond tick and a high-resolution counter.
// Tests may put a fake clock in place for the module they link into.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// Seconds since 1970-01-01 UTC, 64-bit (no year-2038 limit).
std::int64_t wallClockSeconds();
// Milliseconds since 1970-01-01 UTC.
std::int64_t wallClockMilliseconds();

// Breaks `seconds` down into local time; false when the system cannot.
bool localTime(std::int64_t seconds, std::tm &out);

// mktime's answer: normalises `broken` (month 13 becomes January of the next year) and returns
// the calendar time in seconds, or -1 when it cannot be represented. tm_isdst is used as the
// caller left it (negative: let the system decide); a time in a daylight-saving gap or overlap
// is resolved as mktime resolves it, which depends on the previous conversion. Unlike mktime it
// touches no file and takes the zone as it was at the first call or the last tzset(): a program
// that changes TZ calls tzset() before converting again. Any thread.
std::int64_t makeTime(std::tm &broken);

// Milliseconds since an arbitrary start, wrapping at 2^32 like the Windows tick count.
std::uint32_t tickCountMs();

// The high-resolution counter and its frequency in counts per second (both positive).
std::uint64_t highResolutionCounter();
std::uint64_t highResolutionFrequency();

// A replaceable source of the wall clock; nullptr restores the system's. Not thread-safe
// against concurrent readers: set it before starting the code under test.
struct WallClock {
    virtual ~WallClock() = default;
    virtual std::int64_t nowMilliseconds() = 0;
};
void setWallClockForTesting(WallClock *clock);

} // namespace platform
