#include "platform/thread_usage.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/thread.h"

namespace {

TEST(PlatformThreadUsage, WorkCostsProcessorTimeAndASleepGivesTheProcessorUp) {
    platform::ThreadUsage before;
    ASSERT_TRUE(platform::currentThreadUsage(before));
    // Spin until the clock shows 20 ms of running (a busy machine may take the processor away
    // now and then, so the wall time is bounded generously instead).
    const std::uint32_t start = platform::tickCountMs();
    platform::ThreadUsage now = before;
    volatile unsigned sink = 0;
    while (now.cpuMs - before.cpuMs < 20 && platform::tickCountMs() - start < 10000) {
        for (int i = 0; i < 100000; ++i) sink = sink + static_cast<unsigned>(i);
        ASSERT_TRUE(platform::currentThreadUsage(now));
    }
    EXPECT_GE(now.cpuMs - before.cpuMs, 20);

    platform::ThreadUsage beforeSleep;
    ASSERT_TRUE(platform::currentThreadUsage(beforeSleep));
    platform::sleepMs(30);
    platform::ThreadUsage afterSleep;
    ASSERT_TRUE(platform::currentThreadUsage(afterSleep));
    EXPECT_LT(afterSleep.cpuMs - beforeSleep.cpuMs, 20);
    if (beforeSleep.voluntarySwitches >= 0) {
        EXPECT_GE(afterSleep.voluntarySwitches, beforeSleep.voluntarySwitches + 1);
    }
}

} // namespace
