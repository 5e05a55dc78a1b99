// The record clock synchronisation writes for a local time.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "driver/remote/clock_sync.h"
#include "tests/support/broken_down_time.h"

namespace {

// The loop walks years on both sides of 2000 and compares each whole record, so a field in the
// wrong place fails too.
TEST(RemoteClockRecord, HoldsTheYearOfTheCenturyAndNoWeek) {
    struct Case {
        int year, month, day, hour, minute, second;
        std::vector<std::uint16_t> fields;
    };
    // The expected year is the year modulo 100: 2007 gives 7, 1999 gives 99 and 2000 gives 0.
    // Months count from 1 here, unlike in std::tm, and a second of 60 is kept as it is.
    const std::vector<Case> cases = {
        {2007, 3, 5, 14, 3, 9, {0, 0, 7, 3, 5, 14, 3, 9}},
        {1999, 12, 31, 23, 59, 60, {0, 0, 99, 12, 31, 23, 59, 60}},
        {2000, 1, 1, 0, 0, 0, {0, 0, 0, 1, 1, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        const ClockRecord clock =
            kdx::clockRecordOf(kdxtest::brokenDown(c.year, c.month, c.day, c.hour, c.minute, c.second));
        EXPECT_EQ((std::vector<std::uint16_t>{clock.week, clock.dayInWeek, clock.year, clock.month, clock.day,
                                              clock.hour, clock.minute, clock.second}),
                  c.fields)
            << c.year;
    }
}

} // namespace
