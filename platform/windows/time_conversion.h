// Internal to the Windows implementation: conversions between Unix seconds, FILETIME and local
// time through the system's time-zone rules. They cover 1601 to 30827, before 1970 included
// (the C library's localtime and mktime refuse times before 1970, and MinGW's time_t may be
// 32 bits wide).
#pragma once

#include <cstdint>
#include <ctime>
#include <windows.h>

namespace platform::windows {

// Milliseconds since 1970-01-01 UTC of a FILETIME.
std::int64_t unixMillisecondsOf(const FILETIME &time);

// `seconds` broken down into the system's local time; false outside the range.
bool localTimeOf(std::int64_t seconds, std::tm &out);

// The Unix seconds of the local time `broken` (fields may lie outside their ranges and are
// normalised); `broken` becomes that time broken down. -1 (and `broken` unchanged) outside
// the range.
std::int64_t unixSecondsOfLocal(std::tm &broken);

} // namespace platform::windows
