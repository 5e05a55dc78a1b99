#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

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

class PlatformLocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char *tz = std::getenv("TZ");
        saved_ = tz != nullptr ? tz : "";
        hadTz_ = tz != nullptr;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadTz_) ::setenv("TZ", saved_.c_str(), 1); else ::unsetenv("TZ");
        ::tzset();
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

TEST(PlatformCounters, MonotonicAndPositive) {
    EXPECT_EQ(platform::highResolutionFrequency(), 1000000000u);
    const std::uint64_t a = platform::highResolutionCounter();
    const std::uint64_t b = platform::highResolutionCounter();
    EXPECT_GT(a, 0u);
    EXPECT_GE(b, a);
    const std::uint32_t t1 = platform::tickCountMs();
    const std::uint32_t t2 = platform::tickCountMs();
    EXPECT_LT(static_cast<std::uint32_t>(t2 - t1), 60000u); // wraps like an unsigned 32-bit count
}

} // namespace
