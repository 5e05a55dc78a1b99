#include "platform/clock.h"
#include "tests/support/broken_down_time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FixedClock : platform::WallClock {
    std::int64_t now = 0;
    std::int64_t nowMilliseconds() override { return now; }
};

TEST(PlatformWallClock, ReplaceableForTests) {
    FixedClock fixed;
    platform::setWallClockForTesting(&fixed);
    struct Case {
        std::int64_t ms;
        std::int64_t seconds;
    } cases[] = {{0, 0}, {1999, 1}, {4102444800123, 4102444800}, {-1, -1}, {-1000, -1}, {-1001, -2}};
    for (const Case &c : cases) {
        fixed.now = c.ms;
        EXPECT_EQ(platform::wallClockMilliseconds(), c.ms);
        EXPECT_EQ(platform::wallClockSeconds(), c.seconds) << c.ms;
    }
    platform::setWallClockForTesting(nullptr);
    const std::int64_t system = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LE(std::llabs(platform::wallClockSeconds() - system), 5);
}

// In the zone UTC. Windows takes the system's zone (TZ is not read there): the tests are skipped
// where that is not UTC.
class PlatformLocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(_WIN32)
        std::tm epoch{};
        if (!platform::localTime(0, epoch) || epoch.tm_year != 70 || epoch.tm_hour != 0)
            GTEST_SKIP() << "the system's time zone is not UTC";
#else
        const char *tz = std::getenv("TZ");
        saved_ = tz != nullptr ? tz : "";
        hadTz_ = tz != nullptr;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
#endif
    }
    void TearDown() override {
#if !defined(_WIN32)
        if (hadTz_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
#endif
    }
    std::string saved_;
    bool hadTz_ = false;
};

TEST_F(PlatformLocalTimeTest, BreakDownAndBackAgain) {
    std::tm broken{};
    ASSERT_TRUE(platform::localTime(4102444800, broken)); // 2100-01-01, past 2038
    EXPECT_EQ(broken.tm_year, 200);
    EXPECT_EQ(broken.tm_mon, 0);
    EXPECT_EQ(broken.tm_mday, 1);
    EXPECT_EQ(platform::makeTime(broken), 4102444800);

    // Month 13 of 2023 is January 2024.
    std::tm overflow{};
    overflow.tm_year = 123;
    overflow.tm_mon = 12;
    overflow.tm_mday = 1;
    overflow.tm_isdst = 0;
    EXPECT_EQ(platform::makeTime(overflow), 1704067200);
    EXPECT_EQ(overflow.tm_year, 124);
    EXPECT_EQ(overflow.tm_mon, 0);
}

// Records of old controllers carry dates before 1970, which the C library's conversions refuse
// on Windows (and a 32-bit time_t cannot hold).
TEST_F(PlatformLocalTimeTest, TimesBefore1970AndAfter2038) {
    struct Case {
        int year, month, day, hour;
        std::int64_t seconds;
    } cases[] = {{1950, 6, 15, 12, -616852800}, {1969, 12, 31, 23, -3600}, {2040, 2, 29, 6, 2214108000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.year);
        std::tm input = kdxtest::brokenDown(c.year, c.month, c.day, c.hour, 0, 0, -1);
        EXPECT_EQ(platform::makeTime(input), c.seconds);
        std::tm back{};
        ASSERT_TRUE(platform::localTime(c.seconds, back));
        EXPECT_EQ(back.tm_year, c.year - 1900);
        EXPECT_EQ(back.tm_mday, c.day);
        EXPECT_EQ(back.tm_hour, c.hour);
    }
}

#if !defined(_WIN32)
// The zones below are set through TZ, which Windows does not read.

// The zone of the process for one test: TZ set and tzset() called, both undone afterwards.
class ZoneGuard {
public:
    explicit ZoneGuard(const char *zone) {
        const char *tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        saved_ = hadTz_ ? tz : "";
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneGuard() {
        if (hadTz_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    std::string saved_;
    bool hadTz_ = false;
};

using kdxtest::brokenDown;

// Converts the same broken-down time with mktime and makeTime, in the same order, and compares
// the result and every normalised field.
void expectSameAsMktime(std::tm input, const std::string &label) {
    std::tm expected = input;
    std::tm actual = input;
    const std::int64_t want = static_cast<std::int64_t>(std::mktime(&expected));
    const std::int64_t got = platform::makeTime(actual);
    ASSERT_EQ(got, want) << label;
    if (want == -1) return;
    EXPECT_EQ(actual.tm_year, expected.tm_year) << label;
    EXPECT_EQ(actual.tm_mon, expected.tm_mon) << label;
    EXPECT_EQ(actual.tm_mday, expected.tm_mday) << label;
    EXPECT_EQ(actual.tm_hour, expected.tm_hour) << label;
    EXPECT_EQ(actual.tm_min, expected.tm_min) << label;
    EXPECT_EQ(actual.tm_sec, expected.tm_sec) << label;
    EXPECT_EQ(actual.tm_isdst, expected.tm_isdst) << label;
    EXPECT_EQ(actual.tm_wday, expected.tm_wday) << label;
    EXPECT_EQ(actual.tm_yday, expected.tm_yday) << label;
}

// Every hour and half hour of 2024 (both daylight-saving changes of each zone lie in it) with
// the flag left to the conversion, as the record logger converts; each flag forced over the
// weeks of the changes; then inputs that need normalising.
TEST(PlatformMakeTime, SameAsMktimeHourByHourOverAYear) {
    struct Span {
        int isdst, firstDay, lastDay;
    };
    const Span spans[] = {{-1, 0, 366}, {0, 65, 95}, {1, 65, 95}, {0, 295, 315}, {1, 295, 315}};
    for (const char *zone : {"Europe/Berlin", "America/New_York", "Asia/Tokyo"}) {
        ZoneGuard guard(zone);
        for (const Span &span : spans) {
            const int isdst = span.isdst;
            for (int hour = span.firstDay * 24; hour < (span.lastDay + 1) * 24; ++hour) {
                for (int minute : {0, 30}) {
                    const std::tm input = brokenDown(2024, 1, 1 + hour / 24, hour % 24, minute, 0, isdst);
                    expectSameAsMktime(input, std::string(zone) + " hour " + std::to_string(hour) + ":" +
                                                  std::to_string(minute) + " isdst " + std::to_string(isdst));
                    if (HasFatalFailure()) return;
                }
            }
        }
        const struct {
            int year, month, day, hour, minute, second, isdst;
        } odd[] = {
            {2023, 13, 1, 0, 0, 0, -1},    {2024, 0, 1, 0, 0, 0, -1},    {2024, 3, 0, 12, 0, 0, -1},
            {2024, 1, 400, 12, 0, 0, -1},  {2024, 3, 31, -5, 0, 0, -1},  {2024, 3, 31, 1, 59, 75, -1},
            {2024, 10, 27, 1, 59, 99, -1}, {2024, 11, 3, 0, 59, 99, -1}, {2024, 3, 10, 1, 59, 60, -1},
            {2024, 6, 1, 12, 0, -30, -1},  {1901, 6, 1, 12, 0, 0, -1},   {1969, 12, 31, 23, 59, 59, -1},
            {1970, 1, 1, 0, 0, 0, 0},      {2100, 7, 4, 12, 0, 0, -1},   {2300, 3, 31, 2, 30, 0, -1},
            {-500, 1, 1, 0, 0, 0, -1},     {1959, 6, 1, 12, 0, 0, 1},    {1955, 6, 1, 12, 0, 0, 1},
        };
        for (const auto &c : odd) {
            expectSameAsMktime(brokenDown(c.year, c.month, c.day, c.hour, c.minute, c.second, c.isdst),
                               std::string(zone) + " odd " + std::to_string(c.year) + "-" + std::to_string(c.month) +
                                   "-" + std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                                   std::to_string(c.minute) + ":" + std::to_string(c.second));
        }
    }
}

// Conversions on several threads at once give each thread the single-threaded answers (the
// ThreadSanitizer build checks that they share nothing unguarded).
TEST(PlatformMakeTime, ConcurrentConversions) {
    ZoneGuard guard("Europe/Berlin");
    std::vector<std::int64_t> expected;
    for (int day = 0; day < 200; ++day) {
        std::tm input = brokenDown(2024, 1, 1 + day, 12, 0, 0, -1);
        expected.push_back(platform::makeTime(input));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                for (int day = 0; day < 200; ++day) {
                    std::tm input = brokenDown(2024, 1, 1 + day, 12, 0, 0, -1);
                    if (platform::makeTime(input) != expected[static_cast<std::size_t>(day)]) ++wrong;
                }
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

#endif // !_WIN32

TEST(PlatformCounters, MonotonicAndPositive) {
#if defined(_WIN32)
    EXPECT_GT(platform::highResolutionFrequency(), 0u); // the performance counter's own
#else
    EXPECT_EQ(platform::highResolutionFrequency(), 1000000000u);
#endif
    const std::uint64_t a = platform::highResolutionCounter();
    const std::uint64_t b = platform::highResolutionCounter();
    EXPECT_GT(a, 0u);
    EXPECT_GE(b, a);
    const std::uint32_t t1 = platform::tickCountMs();
    const std::uint32_t t2 = platform::tickCountMs();
    EXPECT_LT(static_cast<std::uint32_t>(t2 - t1), 60000u); // wraps like an unsigned 32-bit count
}

} // namespace
