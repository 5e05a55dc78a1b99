/*
 * Converts between FILETIME, Unix seconds and local calendar time under the system's time-zone
 * rules. Calendar arithmetic is done on civil seconds, a date and time counted as if it were UTC,
 * and system calls apply the zone. unixSecondsOfLocal brings loose fields into range, converts
 * them to UTC, then passes the result back through localTimeOf to get clean fields and the
 * daylight flag. On failure the caller's std::tm is left as it was.
 */
#include "platform/windows/time_conversion.h"

#include <chrono>

namespace platform::windows {
namespace {

// FILETIME counts 100 ns from 1601-01-01 UTC.
constexpr std::int64_t kTicksPerSecond = 10000000;
// 134774 days of 86400 seconds.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
// The last second SYSTEMTIME can hold: 30827-12-31 23:59:59 UTC.
constexpr std::int64_t kLastSecond = 910692730085;

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    // Rounds down where C++ division rounds toward zero: -1 by 86400 gives -1, not 0.
    return value / divisor - (value % divisor != 0 && (value < 0) != (divisor < 0) ? 1 : 0);
}

bool inRange(std::int64_t seconds) { return seconds >= -kSecondsFrom1601To1970 && seconds <= kLastSecond; }

// Needs seconds that pass inRange: the sum is then 0 to 922337203685, and its product with the
// tick rate still fits in 64 signed bits.
FILETIME fileTimeOf(std::int64_t seconds) {
    const auto ticks = static_cast<std::uint64_t>((seconds + kSecondsFrom1601To1970) * kTicksPerSecond);
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

std::int64_t ticksOf(const FILETIME &time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Seconds counted like Unix time of a calendar date and time, as if the zone were UTC.
std::int64_t civilSeconds(std::int64_t year, std::int64_t month /* 1-12 */, std::int64_t day, std::int64_t hour,
                          std::int64_t minute, std::int64_t second) {
    using namespace std::chrono;
    const sys_days first = year_month_day{std::chrono::year(static_cast<int>(year)),
                                          std::chrono::month(static_cast<unsigned>(month)), std::chrono::day(1)};
    // Counting from the first of the month lets the day run outside it: 30 February 2023 is 1
    // February plus 29 days, 2 March. Hours, minutes and seconds carry over the same way.
    const std::int64_t days = first.time_since_epoch().count() + day - 1;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

SYSTEMTIME systemTimeOfCivil(std::int64_t seconds) {
    using namespace std::chrono;
    const std::int64_t days = floorDiv(seconds, 86400);
    // Between 0 and 86399 even before 1970, thanks to the floor: second -1 is day -1 with 86399
    // left, 1969-12-31 23:59:59.
    const std::int64_t within = seconds - days * 86400;
    const sys_days date{std::chrono::days(days)};
    const year_month_day ymd{date};
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
    time.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
    time.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
    time.wDayOfWeek = static_cast<WORD>(weekday{date}.c_encoding());
    time.wHour = static_cast<WORD>(within / 3600);
    time.wMinute = static_cast<WORD>(within / 60 % 60);
    time.wSecond = static_cast<WORD>(within % 60);
    return time;
}

std::int64_t civilSecondsOf(const SYSTEMTIME &time) {
    return civilSeconds(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

// Whether the zone's offset at a local time with this UTC offset is its daylight-saving one.
int daylightFlag(WORD year, std::int64_t offsetSeconds) {
    TIME_ZONE_INFORMATION zone{};
    if (::GetTimeZoneInformationForYear(year, nullptr, &zone) == 0) return 0;
    if (zone.DaylightDate.wMonth == 0 || zone.DaylightBias == zone.StandardBias) return 0;
    // Bias is UTC minus local time in minutes, so the offset's sign is turned. An offset of 7200
    // gives -120, which matches a Bias of -60 with a DaylightBias of -60.
    return -offsetSeconds / 60 == zone.Bias + zone.DaylightBias ? 1 : 0;
}

// The daylight-saving shift of the zone in `year`, in seconds (one hour when it has none).
std::int64_t daylightShift(WORD year) {
    TIME_ZONE_INFORMATION zone{};
    if (::GetTimeZoneInformationForYear(year, nullptr, &zone) == 0 || zone.DaylightDate.wMonth == 0) return 3600;
    // A StandardBias of 0 and a DaylightBias of -60 give 3600.
    return static_cast<std::int64_t>(zone.StandardBias - zone.DaylightBias) * 60;
}

} // namespace

std::int64_t unixMillisecondsOf(const FILETIME &time) {
    // Rounding happens on the count from 1601, before the shift, so times before 1970 also round
    // down to the earlier millisecond.
    return floorDiv(ticksOf(time), kTicksPerSecond / 1000) - kSecondsFrom1601To1970 * 1000;
}

bool localTimeOf(std::int64_t seconds, std::tm &out) {
    if (!inRange(seconds)) return false;
    const FILETIME utcFile = fileTimeOf(seconds);
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (::FileTimeToSystemTime(&utcFile, &utc) == 0 || ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) == 0)
        return false;
    std::tm broken{};
    broken.tm_year = local.wYear - 1900;
    broken.tm_mon = local.wMonth - 1;
    broken.tm_mday = local.wDay;
    broken.tm_hour = local.wHour;
    broken.tm_min = local.wMinute;
    broken.tm_sec = local.wSecond;
    broken.tm_wday = local.wDayOfWeek;
    // Whole days between two midnights: 1 March 2023 gives 59.
    broken.tm_yday = static_cast<int>(
        (civilSeconds(local.wYear, local.wMonth, local.wDay, 0, 0, 0) - civilSeconds(local.wYear, 1, 1, 0, 0, 0)) /
        86400);
    // Local time read as UTC, minus the real UTC seconds, is the zone's offset at that moment.
    broken.tm_isdst = daylightFlag(local.wYear, civilSecondsOf(local) - seconds);
    out = broken;
    return true;
}

std::int64_t unixSecondsOfLocal(std::tm &broken) {
    // Months outside 0 to 11 carry into the year: 14 becomes March of the next year, -1 December
    // of the one before.
    const std::int64_t year = std::int64_t{broken.tm_year} + 1900 + floorDiv(broken.tm_mon, 12);
    const std::int64_t month = broken.tm_mon - 12 * floorDiv(broken.tm_mon, 12);
    // Checked before civilSeconds, whose chrono year can't hold arbitrary values.
    if (year < 1601 || year > 30827) return -1;
    const std::int64_t local =
        civilSeconds(year, month + 1, broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec);
    // A day's margin at both ends for the zone's offset.
    if (local < civilSeconds(1601, 1, 2, 0, 0, 0) || local > kLastSecond - 86400) return -1;
    const SYSTEMTIME localTime = systemTimeOfCivil(local);
    SYSTEMTIME utc{};
    // As with mktime, -1 is also the value of the last second before 1970.
    if (::TzSpecificLocalTimeToSystemTime(nullptr, &localTime, &utc) == 0) return -1;
    std::int64_t seconds = civilSecondsOf(utc);
    std::tm found{};
    if (!localTimeOf(seconds, found)) return -1;
    // A flag asked for that the time does not have: the time is read in the other offset.
    if (broken.tm_isdst >= 0 && (broken.tm_isdst != 0) != (found.tm_isdst != 0)) {
        const std::int64_t shift = daylightShift(localTime.wYear);
        // Daylight time runs ahead, so the same clock reading is an earlier moment in it. Noon in
        // January at UTC+1 is 11:00 UTC; with the flag set it becomes 10:00 UTC, and the fields
        // come back as 11:00 with the flag cleared.
        seconds += broken.tm_isdst != 0 ? -shift : shift;
        if (!localTimeOf(seconds, found)) return -1;
    }
    broken = found;
    return seconds;
}

} // namespace platform::windows
