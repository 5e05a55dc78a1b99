// Ticks, the elapsed-time rule, time-outs and delays of VektCom.Dll.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/vektcom.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "platform/thread_usage.h"
#include "tests/support/bin_dir.h"

namespace {

struct ElapsedCase {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t expected;
};

void PrintTo(const ElapsedCase &c, std::ostream *out) { *out << std::hex << "0x" << c.from << "_to_0x" << c.to; }

class ElapsedRule : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedRule, CountsMillisecondsAndOneLessAcrossTheWrap) {
    const ElapsedCase c = GetParam();
    EXPECT_EQ(ComElapsed(c.from, c.to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElapsedRule,
                         ::testing::Values(ElapsedCase{100, 100, 0}, ElapsedCase{100, 250, 150},
                                           ElapsedCase{0, 0xFFFFFFFFu, 0xFFFFFFFFu},
                                           // 16 ms before the wrap to 16 ms after it.
                                           ElapsedCase{0xFFFFFFF0u, 0x10u, 31}, ElapsedCase{0xFFFFFFFFu, 0, 0},
                                           ElapsedCase{0xFFFFFFFFu, 1, 1},
                                           // A start after the current tick reads as a wrap almost all the way round.
                                           ElapsedCase{5, 4, 0xFFFFFFFEu}));

// counter × 1000 ÷ frequency exactly, low 32 bits, for a frequency below 2^32: the product in
// three 32-bit limbs, divided limb by limb (no 128-bit type on every target).
std::uint32_t exactMilliseconds(std::uint64_t counter, std::uint64_t frequency) {
    const std::uint64_t low = (counter & 0xFFFFFFFFu) * 1000u;
    const std::uint64_t high = (counter >> 32) * 1000u + (low >> 32);
    const std::uint64_t limbs[3] = {high >> 32, high & 0xFFFFFFFFu, low & 0xFFFFFFFFu};
    std::uint64_t remainder = 0;
    std::uint64_t quotient = 0;
    for (std::uint64_t limb : limbs) {
        const std::uint64_t part = remainder << 32 | limb;
        quotient = quotient << 32 | part / frequency;
        remainder = part % frequency;
    }
    return static_cast<std::uint32_t>(quotient);
}

struct CountCase {
    std::uint64_t counter;
    std::uint64_t frequency;
};

void PrintTo(const CountCase &c, std::ostream *out) { *out << c.counter << "_at_" << c.frequency; }

class CountToMilliseconds : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountToMilliseconds, MatchesExactArithmeticWithoutOverflow) {
    const CountCase c = GetParam();
    ASSERT_LT(c.frequency, 1ull << 32);
    const std::uint32_t exact = exactMilliseconds(c.counter, c.frequency);
    EXPECT_EQ(ComCountToMilliseconds(c.counter, c.frequency), exact)
        << "counter " << c.counter << " at " << c.frequency << "/s";
}

constexpr std::uint64_t kNs = 1000000000u;
constexpr std::uint64_t kDay = 86400u;

INSTANTIATE_TEST_SUITE_P(Cases, CountToMilliseconds,
                         ::testing::Values(CountCase{0, kNs}, CountCase{1500000000u, kNs}, CountCase{999999u, kNs},
                                           // Past 106 (signed) and 213 (unsigned) days of uptime at ns resolution
                                           // counter x 1000 no longer fits in 64 bits.
                                           CountCase{107 * kDay * kNs + 123456789u, kNs},
                                           CountCase{300 * kDay * kNs + 987654321u, kNs}, CountCase{UINT64_MAX, kNs},
                                           CountCase{3579545u * 10u + 1789772u, 3579545u},
                                           CountCase{UINT64_MAX - 7, 10000000u}, CountCase{123456789u, 1000u},
                                           CountCase{UINT64_MAX, 1}));

TEST(CountToMilliseconds, ZeroFrequencyGivesZeroInsteadOfDividing) { EXPECT_EQ(ComCountToMilliseconds(12345, 0), 0u); }

// POSIX: the tick and the high-resolution counter read one monotonic clock. Windows: they are
// two clocks, whose milliseconds may differ by the tick's step (about 16 ms) and a rounding.
#if defined(_WIN32)
constexpr std::uint32_t kClockSkewMs = 17;
#else
constexpr std::uint32_t kClockSkewMs = 0;
#endif

TEST(ComCounter, MeasuresMillisecondsOfTheSystemTick) {
    CComCounter counter;
    EXPECT_NE(counter.available, 0);
    EXPECT_GT(counter.frequency, 0);
    // The library's ticks run in milliseconds on the same time base as the system tick.
    const std::uint32_t before = platform::tickCountMs();
    const std::uint32_t library = ComGetTickCount();
    const auto own = static_cast<std::uint32_t>(counter.GetTickCount());
    const std::uint32_t after = platform::tickCountMs();
    EXPECT_LE(ComElapsed(before, library), ComElapsed(before, after) + kClockSkewMs);
    EXPECT_LE(ComElapsed(before, own), ComElapsed(before, after) + kClockSkewMs);
}

TEST(ComCounter, WithoutHighResolutionCounterUsesTheSystemTick) {
    CComCounter counter;
    counter.available = 0;
    const std::uint32_t before = platform::tickCountMs();
    const auto tick = static_cast<std::uint32_t>(counter.GetTickCount());
    const std::uint32_t after = platform::tickCountMs();
    EXPECT_LE(ComElapsed(before, tick), ComElapsed(before, after));
}

TEST(Assignment, CopiesEveryMember) {
    CComCounter counter;
    CComCounter other;
    other.frequency = 7;
    other.available = 0;
    CComCounter &result = (counter = other);
    EXPECT_EQ(&result, &counter);
    EXPECT_EQ(counter.frequency, 7);
    EXPECT_EQ(counter.available, 0);

    CComTimeout timeout(10);
    CComTimeout source(20);
    source.start = 0xDEADBEEFu;
    CComTimeout &assigned = (timeout = source);
    EXPECT_EQ(&assigned, &timeout);
    EXPECT_EQ(timeout.start, 0xDEADBEEFu);
    EXPECT_EQ(timeout.duration, 20u);
}

TEST(ComTimeout, JustStartedHasAboutItsDurationLeftAndNoneAfterIt) {
    CComTimeout timeout(100);
    const unsigned long left = timeout.Remainder();
    EXPECT_LE(left, 100u);
    EXPECT_GE(left, 50u); // "at once", with room for a slow machine
    platform::sleepMs(150);
    EXPECT_EQ(timeout.Remainder(), 0u);
}

struct RemainderCase {
    const char *name;
    std::int64_t startOffset; // start relative to now, in ms
    std::uint32_t duration;
    unsigned long atMost;
    unsigned long atLeast;
};

void PrintTo(const RemainderCase &c, std::ostream *out) { *out << c.name; }

class TimeoutRemainder : public ::testing::TestWithParam<RemainderCase> {};

TEST_P(TimeoutRemainder, FollowsTheElapsedTimeRule) {
    const RemainderCase c = GetParam();
    CComTimeout timeout(c.duration);
    timeout.start = static_cast<std::uint32_t>(ComGetTickCount() + c.startOffset);
    const unsigned long left = timeout.Remainder();
    EXPECT_LE(left, c.atMost);
    EXPECT_GE(left, c.atLeast);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeoutRemainder,
                         ::testing::Values(RemainderCase{"PartlyElapsed", -30, 100, 70, 20},
                                           RemainderCase{"ElapsedEqualsDuration", -100, 100, 0, 0},
                                           // Elapsed far beyond the duration must not wrap round to a large remainder.
                                           RemainderCase{"LongExpired", -5000, 100, 0, 0},
                                           // A start ahead of the counter counts as nearly 2^32 ms elapsed.
                                           RemainderCase{"StartAhead", 10, 100, 0, 0}),
                         [](const ::testing::TestParamInfo<RemainderCase> &info) { return info.param.name; });

TEST(ComTimeout, RestartWithZeroKeepsTheDurationAndMeasuresAgain) {
    CComTimeout timeout(100);
    timeout.start = ComGetTickCount() - 80;
    ASSERT_LE(timeout.Remainder(), 20u);
    timeout.Restart(0);
    EXPECT_EQ(timeout.duration, 100u);
    EXPECT_GE(timeout.Remainder(), 50u);

    timeout.Restart(300);
    EXPECT_EQ(timeout.duration, 300u);
    EXPECT_GT(timeout.Remainder(), 100u);
}

// What the calling thread spent during one delay: CPU time and voluntary context switches (-1
// where the system does not count them).
struct DelayCost {
    double wallMs;
    double cpuMs;
    long voluntarySwitches;
};

double wallMs() {
    return static_cast<double>(platform::highResolutionCounter()) * 1000.0 /
           static_cast<double>(platform::highResolutionFrequency());
}

DelayCost measureDelay(std::uint32_t milliseconds) {
    platform::ThreadUsage before;
    platform::ThreadUsage after;
    EXPECT_TRUE(platform::currentThreadUsage(before));
    const double wallBefore = wallMs();
    ComTickDelay(milliseconds);
    const double wallAfter = wallMs();
    EXPECT_TRUE(platform::currentThreadUsage(after));
    const long switches =
        before.voluntarySwitches < 0 ? -1 : static_cast<long>(after.voluntarySwitches - before.voluntarySwitches);
    return {wallAfter - wallBefore, after.cpuMs - before.cpuMs, switches};
}

// A spinning thread never gives the processor up by itself and burns about the delay in CPU
// time; a sleeping one blocks at least once and burns almost none. A busy machine takes the
// processor away from a spin now and then, so the CPU time has a low bar and a few tries.
constexpr double kCpuBarMs = 10.0;

TEST(ComTickDelay, FiftyMillisecondsSpin) {
    ComTickDelay(1); // first calls resolve symbols and touch pages
    double mostCpu = 0;
    for (int attempt = 0; attempt < 5 && mostCpu < kCpuBarMs; ++attempt) {
        const DelayCost cost = measureDelay(50);
        EXPECT_GE(cost.wallMs, 49.0);
        if (cost.voluntarySwitches >= 0) {
            EXPECT_EQ(cost.voluntarySwitches, 0) << "the 50 ms delay blocked";
        }
        if (cost.cpuMs > mostCpu) mostCpu = cost.cpuMs;
    }
    EXPECT_GE(mostCpu, kCpuBarMs) << "the 50 ms delay did not burn CPU time";
}

TEST(ComTickDelay, FiftyOneMillisecondsSleep) {
    double leastCpu = 1e9;
    for (int attempt = 0; attempt < 3 && leastCpu >= kCpuBarMs; ++attempt) {
        const DelayCost cost = measureDelay(51);
        EXPECT_GE(cost.wallMs, 51.0);
        if (cost.voluntarySwitches >= 0) {
            EXPECT_GE(cost.voluntarySwitches, 1) << "the 51 ms delay never blocked";
        }
        if (cost.cpuMs < leastCpu) leastCpu = cost.cpuMs;
    }
    EXPECT_LT(leastCpu, kCpuBarMs) << "the 51 ms delay burned CPU time";
}

TEST(ComTickDelay, ZeroReturnsWithoutBlocking) {
    const DelayCost cost = measureDelay(0);
    if (cost.voluntarySwitches >= 0) {
        EXPECT_EQ(cost.voluntarySwitches, 0);
    }
    EXPECT_LT(cost.wallMs, 50.0);
}

// ComGetTickCountFromLastCall on a last tick that no other process uses (the shared block is
// covered with two processes in guard_test.cc). POSIX: the linked copy's, which never attached,
// so the tick is the process's own. Windows: the linked copy attached at start to the build's
// block, which other test processes use too; a copy of the library from a directory of its own,
// loaded under a block name of this process alone, has a block to itself.
class LastCall : public ::testing::Test {
protected:
    using Function = std::uint32_t (*)(std::uint32_t *);

    void SetUp() override {
#if defined(_WIN32)
        directory_ = platform::createUniqueDirectory("vektcom-last-call-");
        ASSERT_FALSE(directory_.empty());
        const std::string copy = platform::joinPath(directory_, "VektCom.Dll");
        const std::string original = platform::joinPath(kdxtest::binDir(), "VektCom.Dll");
        std::error_code error;
        ASSERT_TRUE(std::filesystem::copy_file(original, copy, error)) << original << ": " << error.message();
        const platform::EnvironmentScope block("VEKTCOM_MEMORY_MAP_NAME",
                                               "VektComLastCall-" + std::to_string(platform::currentProcessId()));
        library_ = platform::loadLibrary(copy);
        ASSERT_NE(library_, nullptr) << platform::lastLoadError();
        ComGetTickCountFromLastCall = platform::findFunction<Function>(library_, "ComGetTickCountFromLastCall");
        ASSERT_NE(ComGetTickCountFromLastCall, nullptr);
#endif
    }
    void TearDown() override {
        if (library_ != nullptr) platform::freeLibrary(library_);
        std::error_code ignored;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
    }

    Function ComGetTickCountFromLastCall = &::ComGetTickCountFromLastCall;

private:
    std::string directory_;
    platform::LibraryHandle library_ = nullptr;
};

TEST_F(LastCall, MeasuresFromThePreviousCallAndReportsTheCurrentTick) {
    std::uint32_t first = 0;
    ComGetTickCountFromLastCall(&first);
    platform::sleepMs(20);
    std::uint32_t second = 0;
    const std::uint32_t elapsed = ComGetTickCountFromLastCall(&second);
    EXPECT_EQ(elapsed, ComElapsed(first, second));
    EXPECT_GE(elapsed, 19u);

    const std::uint32_t before = ComGetTickCount();
    ComGetTickCountFromLastCall(nullptr); // stores the tick all the same
    std::uint32_t third = 0;
    EXPECT_LE(ComGetTickCountFromLastCall(&third), ComElapsed(before, third));
}

// Calls from several threads form one chain: every call measures from the one before it, so
// the parts add up to the whole span and none reads as a wrap of the counter.
TEST_F(LastCall, CallsFromManyThreadsAddUpToTheWholeSpan) {
    constexpr int kThreads = 4;
    constexpr int kCalls = 20000;
    std::uint32_t first = 0;
    ComGetTickCountFromLastCall(&first);
    std::vector<std::uint64_t> sums(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, &sums, t] {
            for (int i = 0; i < kCalls; ++i) sums[static_cast<std::size_t>(t)] += ComGetTickCountFromLastCall(nullptr);
        });
    }
    for (std::thread &thread : threads) thread.join();
    std::uint32_t last = 0;
    std::uint64_t total = ComGetTickCountFromLastCall(&last);
    for (std::uint64_t sum : sums) total += sum;
    EXPECT_EQ(total, ComElapsed(first, last));
}

} // namespace
