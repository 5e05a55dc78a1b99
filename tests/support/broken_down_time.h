// A local calendar time as the C library's broken-down record, for tests that compare
// conversions with mktime's own answer.
#pragma once

#include <ctime>

namespace kdxtest {

inline std::tm brokenDown(int year, int month, int day, int hour, int minute, int second, int isdst = -1) {
    std::tm broken{};
    broken.tm_year = year - 1900;
    broken.tm_mon = month - 1;
    broken.tm_mday = day;
    broken.tm_hour = hour;
    broken.tm_min = minute;
    broken.tm_sec = second;
    broken.tm_isdst = isdst;
    return broken;
}

} // namespace kdxtest
