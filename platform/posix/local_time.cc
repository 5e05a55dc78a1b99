// makeTime: the C library's mktime answer without its cost. glibc's mktime re-reads the zone
// (TZ, and a stat of the zone file when TZ is unset) on every call and replaces its cached zone
// name each time, which races between threads. Here the zone is set up once; after that every
// conversion only asks localtime_r, which uses the zone as set up and is thread-safe. The
// inverse is found as mktime finds it: start from the offset of the previous conversion, correct
// by what localtime_r answers, and resolve the gaps and overlaps of daylight saving the same way,
// so that a sequence of calls gives mktime's results call for call.
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <time.h>

namespace platform {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kProbes = 6;
// When the requested daylight-saving flag differs from the one found, neighbours this far apart
// are probed for the wanted flag: shorter than the shortest daylight-saving or standard period
// on record, over half the longest daylight-saving period on record in each direction. Without
// a neighbour of that flag, daylight saving is taken to be one hour.
constexpr std::int64_t kFlagStride = 601200;
constexpr std::int64_t kFlagSearch = 457243209 / 2 + kFlagStride;
constexpr std::int64_t kAssumedSaving = 3600;

// t - local of the last conversion: the first guess of the next one.
std::atomic<std::int64_t> g_lastOffset{0};
std::once_flag g_zoneReady;

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    return value / divisor - (value % divisor != 0 && (value < 0) != (divisor < 0) ? 1 : 0);
}

bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Days from 1970-01-01 to the first of January of `year` (proleptic Gregorian).
std::int64_t daysToYear(std::int64_t year) {
    const std::int64_t y = year - 1;
    return 365 * (year - 1970) + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400) - (492 - 19 + 4);
}

// Day of the year (0-based) of the first of month `month` (0-11).
std::int64_t monthStart(std::int64_t year, std::int64_t month) {
    static constexpr int kStart[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                          {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
    return kStart[isLeapYear(year) ? 1 : 0][month];
}

// A local time as seconds counted like Unix time, as if the zone were UTC.
std::int64_t localSeconds(std::int64_t year, std::int64_t yearDay, std::int64_t hour, std::int64_t minute,
                          std::int64_t second) {
    return (daysToYear(year) + yearDay) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

std::int64_t localSecondsOf(const std::tm &broken) {
    return localSeconds(std::int64_t{broken.tm_year} + 1900, broken.tm_yday, broken.tm_hour, broken.tm_min,
                        broken.tm_sec);
}

bool convert(std::int64_t seconds, std::tm &out) {
    if (static_cast<std::int64_t>(static_cast<time_t>(seconds)) != seconds) {
        return false;
    }
    const time_t value = static_cast<time_t>(seconds);
    return ::localtime_r(&value, &out) != nullptr;
}

bool flagsDiffer(int wanted, int found) { return wanted >= 0 && found >= 0 && (wanted != 0) != (found != 0); }

bool addWouldOverflow(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum);
}

} // namespace

std::int64_t makeTime(std::tm &broken) {
    std::call_once(g_zoneReady, [] { ::tzset(); });

    const int wantedFlag = broken.tm_isdst;
    const int requestedSecond = broken.tm_sec;
    // The search runs on a whole minute's second; a second outside 0-59 is added afterwards.
    const int second = std::clamp(requestedSecond, 0, 59);
    const std::int64_t year = std::int64_t{broken.tm_year} + 1900 + floorDiv(broken.tm_mon, 12);
    const std::int64_t month = broken.tm_mon - 12 * floorDiv(broken.tm_mon, 12);
    const std::int64_t yearDay = monthStart(year, month) + broken.tm_mday - 1;
    const std::int64_t local = localSeconds(year, yearDay, broken.tm_hour, broken.tm_min, second);

    const std::int64_t start = local + g_lastOffset.load(std::memory_order_relaxed);
    std::int64_t t = start;
    std::int64_t previous = t;       // the guess before last
    std::int64_t beforePrevious = t; // and the one before that
    bool previousFlag = false;
    std::tm found{};
    int probes = kProbes;
    bool settled = false;
    for (;;) {
        if (!convert(t, found)) {
            return -1;
        }
        const std::int64_t next = t + (local - localSecondsOf(found));
        if (next == t) {
            break;
        }
        // Swinging between two guesses: the time lies in a gap. Take the guess whose flag differs
        // from the one asked for (with none asked for, the daylight-saving one if only one is).
        if (t == beforePrevious && t != previous &&
            (found.tm_isdst < 0 ||
             (wantedFlag < 0 ? previousFlag <= (found.tm_isdst != 0) : (wantedFlag != 0) != (found.tm_isdst != 0)))) {
            settled = true;
            break;
        }
        if (--probes == 0) {
            return -1;
        }
        beforePrevious = previous;
        previous = t;
        t = next;
        previousFlag = found.tm_isdst != 0;
    }

    if (!settled && flagsDiffer(wantedFlag, found.tm_isdst)) {
        // The time exists, but with the other flag: use the offset of the nearest time that has
        // the flag asked for.
        bool matched = false;
        for (std::int64_t delta = kFlagStride; delta < kFlagSearch && !matched; delta += kFlagStride) {
            for (int direction = -1; direction <= 1 && !matched; direction += 2) {
                const std::int64_t step = delta * direction;
                if (addWouldOverflow(t, step)) {
                    continue;
                }
                std::tm other{};
                if (!convert(t + step, other)) {
                    return -1;
                }
                if (flagsDiffer(wantedFlag, other.tm_isdst)) {
                    continue;
                }
                const std::int64_t candidate = t + step + (local - localSecondsOf(other));
                if (convert(candidate, found)) {
                    t = candidate;
                    matched = true;
                }
            }
        }
        if (!matched) {
            const std::int64_t hours = (wantedFlag == 0 ? 1 : 0) - (found.tm_isdst == 0 ? 1 : 0);
            if (addWouldOverflow(t, kAssumedSaving * hours) || !convert(t + kAssumedSaving * hours, found)) {
                return -1;
            }
            t += kAssumedSaving * hours;
        }
    }

    g_lastOffset.store(t - local, std::memory_order_relaxed);

    if (requestedSecond != found.tm_sec) {
        // Back to the second asked for (and past a leap second that matched a whole minute).
        const std::int64_t adjustment =
            (second == 0 && found.tm_sec == 60 ? 1 : 0) - second + static_cast<std::int64_t>(requestedSecond);
        if (addWouldOverflow(t, adjustment) || !convert(t + adjustment, found)) {
            return -1;
        }
        t += adjustment;
    }
    broken = found;
    // As with mktime, -1 is both the failure and 1969-12-31 23:59:59 UTC.
    return t;
}

} // namespace platform
