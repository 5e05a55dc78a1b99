// The controller clock: the PC's local clock plus the offset a clock write sets.
#include <ctime>

#include "plc_fixture.h"
#include "platform/clock.h"
#include "tests/support/broken_down_time.h"

namespace plctest {
namespace {

// 49 becomes 2049 and 50 becomes 1950.
int fullYear(int twoDigits) { return twoDigits < 50 ? 2000 + twoDigits : 1900 + twoDigits; }

std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm broken = kdxtest::brokenDown(year, month, day, hour, minute, second);
    return platform::makeTime(broken);
}

// Week and day in week play no part here, so records that differ only in those two give the same
// seconds.
std::int64_t secondsOf(const ClockRecord &clock) {
    return localSeconds(fullYear(clock.year), clock.month, clock.day, clock.hour, clock.minute, clock.second);
}

class ClockTest : public PlcTest {
protected:
    void SetUp() override {
        PlcTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function. Without this test
        // the connect would run on a fixture that is half set up.
        if (!HasFatalFailure()) handle_ = connectPress();
    }
    ClockRecord read() {
        ClockRecord clock{};
        // ASSERT_EQ cannot be used here, since it returns without a value. After a failure the
        // caller gets whatever the record then holds, zeros if nothing was written.
        EXPECT_EQ(api_->rdClock(handle_, &clock), TMX_OK);
        return clock;
    }
    TmxHandle handle_ = 0;
};

// A slow machine may pass a second or two between the write and the read.
constexpr std::int64_t kSlack = 3;

TEST_F(ClockTest, AWrittenClockReadsBackAndKeepsRunning) {
    const ClockRecord written{0, 0, 24, 5, 6, 7, 8, 9}; // week and day in week not examined
    ASSERT_EQ(api_->wrClock(handle_, &written), TMX_OK);
    const ClockRecord clock = read();
    const std::int64_t elapsed = secondsOf(clock) - localSeconds(2024, 5, 6, 7, 8, 9);
    EXPECT_GE(elapsed, 0);
    EXPECT_LE(elapsed, kSlack);
    // The clock was set to second 9 and at most kSlack seconds have passed, so the minute cannot
    // have rolled over and exact values are fine.
    EXPECT_EQ(clock.year, 24);
    EXPECT_EQ(clock.month, 5);
    EXPECT_EQ(clock.day, 6);
    EXPECT_EQ(clock.hour, 7);
    EXPECT_EQ(clock.minute, 8);
    EXPECT_EQ(clock.week, 19);     // ISO week of Monday 6 May 2024
    EXPECT_EQ(clock.dayInWeek, 1); // Monday

    // The offset is what the write set; the control interface reads the same clock.
    const std::int64_t expected = localSeconds(2024, 5, 6, 7, 8, 9) - static_cast<std::int64_t>(std::time(nullptr));
    const std::optional<std::int64_t> offset = sim_->clockOffset("Press");
    ASSERT_TRUE(offset.has_value());
    EXPECT_LE(std::llabs(*offset - expected), kSlack);
    const std::optional<ClockRecord> seen = sim_->clock("Press");
    ASSERT_TRUE(seen.has_value());
    EXPECT_LE(std::llabs(secondsOf(*seen) - secondsOf(clock)), kSlack);
    // Other controllers keep the PC's time.
    EXPECT_EQ(sim_->clockOffset("Usb"), std::optional<std::int64_t>(0));
}

TEST_F(ClockTest, WeekNumbersAndDaysFollowIso) {
    struct Case {
        int year, month, day;
        std::uint16_t week, dayInWeek;
    };
    // An ISO week belongs to the year that holds its Thursday. Sunday 3 January 2021 is in the
    // week of Thursday 31 December 2020, so it is week 53. Monday 30 December 2024 leads to
    // Thursday 2 January 2025, so it is week 1.
    const Case cases[] = {
        {2021, 1, 3, 53, 7},                         // a Sunday still in the last week of 2020
        {2020, 12, 31, 53, 4}, {2024, 12, 30, 1, 1}, // Monday of the first week of 2025
        {2026, 1, 1, 1, 4},    {1999, 12, 31, 52, 5}, {2000, 1, 1, 52, 6}, {2024, 2, 29, 9, 4}, {2049, 6, 15, 24, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        // Noon keeps the date and the hour stable while a few seconds pass between setting and
        // reading.
        const std::int64_t noon = localSeconds(c.year, c.month, c.day, 12, 0, 0);
        // The offset is target minus now, so the controller shows the wanted date whatever day the
        // test runs on.
        ASSERT_EQ(sim_->setClockOffset("Press", noon - static_cast<std::int64_t>(std::time(nullptr))), TMXSIM_OK);
        const ClockRecord clock = read();
        EXPECT_EQ(clock.year, c.year % 100);
        EXPECT_EQ(clock.month, c.month);
        EXPECT_EQ(clock.day, c.day);
        EXPECT_EQ(clock.hour, 12);
        EXPECT_EQ(clock.week, c.week);
        EXPECT_EQ(clock.dayInWeek, c.dayInWeek);
    }
}

TEST_F(ClockTest, TwoDigitYearsSplitAtFifty) {
    // The values lie on both sides of the split and at its ends: 2000, 2049, 1950 and 1999. A
    // wrong century would put elapsed off by about a hundred years.
    for (const std::uint16_t year : {0, 49, 50, 99}) {
        SCOPED_TRACE(year);
        const ClockRecord written{0, 0, year, 6, 15, 12, 0, 0};
        ASSERT_EQ(api_->wrClock(handle_, &written), TMX_OK);
        const std::int64_t elapsed = secondsOf(read()) - localSeconds(fullYear(year), 6, 15, 12, 0, 0);
        EXPECT_GE(elapsed, 0);
        EXPECT_LE(elapsed, kSlack);
    }
}

TEST_F(ClockTest, ImpossibleDatesAndTimesAreRefusedAndChangeNothing) {
    // An offset other than zero lets the check after the loop notice a refused write that reset
    // the clock as well as one that moved it.
    ASSERT_EQ(sim_->setClockOffset("Press", 1000), TMXSIM_OK);
    // Each record has one thing wrong: year 100, month 0, month 13, day 0, 31 April, 29 February
    // in a common year, hour 24, minute 60 and second 61.
    const ClockRecord refused[] = {
        {0, 0, 100, 1, 1, 0, 0, 0}, {0, 0, 24, 0, 1, 0, 0, 0},  {0, 0, 24, 13, 1, 0, 0, 0},
        {0, 0, 24, 1, 0, 0, 0, 0},  {0, 0, 24, 4, 31, 0, 0, 0}, {0, 0, 23, 2, 29, 0, 0, 0},
        {0, 0, 24, 1, 1, 24, 0, 0}, {0, 0, 24, 1, 1, 0, 60, 0}, {0, 0, 24, 1, 1, 0, 0, 61},
    };
    for (const ClockRecord &clock : refused) {
        SCOPED_TRACE(testing::Message() << clock.year << "-" << clock.month << "-" << clock.day << " " << clock.hour
                                        << ":" << clock.minute << ":" << clock.second);
        EXPECT_EQ(api_->wrClock(handle_, &clock), TMX_BADPARM);
    }
    EXPECT_EQ(sim_->clockOffset("Press"), std::optional<std::int64_t>(1000));
    // 29 February was refused for 2023 above and is accepted for 2024, so the day limit depends on
    // the year.
    const ClockRecord leapDay{0, 0, 24, 2, 29, 0, 0, 0};
    EXPECT_EQ(api_->wrClock(handle_, &leapDay), TMX_OK);
}

} // namespace
} // namespace plctest
