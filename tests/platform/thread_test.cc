/*
 * Tests thread starting with real threads: stack sizes, joining, detaching, ids and refused
 * bodies. Bodies run on the started thread and report through atomics captured by reference, which
 * the test reads after join(), or by polling with eventually() once the handle is gone. The
 * results begin at values that fail the checks, so a body that never ran is noticed. Stack sizes
 * are checked both as computed by effectiveStackSize and as measured inside a running thread.
 */
#include "platform/thread.h"
#include "platform/thread_start.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <set>
#include <stdexcept>
#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

// Polls `condition` for up to ten seconds.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition()) return true;
        platform::sleepMs(1);
    }
    return condition();
}

// Measures the calling thread, so it has to run inside the body under test. A failed query gives 0
// outside Windows, which the size checks then reject.
std::size_t ownStackSize() {
#if defined(_WIN32)
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    ::GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::size_t>(high - low);
#else
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return 0;
    std::size_t size = 0;
    ::pthread_attr_getstacksize(&attributes, &size);
    ::pthread_attr_destroy(&attributes);
    return size;
#endif
}

// The unit stack sizes are rounded to: a page, on Windows the allocation granularity.
std::size_t stackUnit() {
#if defined(_WIN32)
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwAllocationGranularity;
#else
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#endif
}

TEST(PlatformEffectiveStackSize, RaisedToTheMinimumAndWholePages) {
    const std::size_t page = stackUnit();
    for (std::size_t requested : {std::size_t{0}, std::size_t{4096}, platform::kMinimumThreadStack - 1,
                                  platform::kMinimumThreadStack, std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
        SCOPED_TRACE(requested);
        const std::size_t size = platform::effectiveStackSize(requested);
        EXPECT_GE(size, requested);
        EXPECT_GE(size, platform::kMinimumThreadStack);
        EXPECT_EQ(size % page, 0u);
        // The excess over the larger of request and minimum stays under one unit, so a 4096-byte
        // unit adds at most 4095 bytes.
        EXPECT_LT(size - std::max(requested, platform::kMinimumThreadStack), page);
    }
}

// The driver asks for 4096 bytes; the body must still hold deep frames.
TEST(PlatformThread, SmallRequestedStackHoldsALargeFrame) {
    std::atomic<int> sum{-1};
    std::atomic<std::size_t> stack{0};
    int error = -1;
    auto thread = platform::Thread::start(
        [&] {
            // volatile keeps the writes from being optimised away; 64 KiB is 16 times the stack
            // requested.
            volatile unsigned char block[64 * 1024];
            for (std::size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<unsigned char>(i);
            int total = 0;
            // Each index is a multiple of 4096, so its low byte is 0 and the 16 bytes read add up
            // to 0.
            for (std::size_t i = 0; i < sizeof block; i += 4096) total += block[i];
            stack = ownStackSize();
            sum = total;
        },
        4096, &error);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(error, 0);
    thread->join();
    EXPECT_EQ(sum.load(), 0);
    EXPECT_GE(stack.load(), platform::effectiveStackSize(4096));
}

TEST(PlatformThread, LargeRequestIsHonoured) {
    std::atomic<std::size_t> stack{0};
    const std::size_t requested = 32u * 1024 * 1024; // above the usual 8 MiB default
    auto thread = platform::Thread::start([&] { stack = ownStackSize(); }, requested);
    ASSERT_NE(thread, nullptr);
    thread->join();
    EXPECT_GE(stack.load(), requested);
}

TEST(PlatformThread, JoinDetachAndDestruction) {
    std::atomic<int> runs{0};
    auto joined = platform::Thread::start([&] { ++runs; }, 4096);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(joined->joinable());
    joined->join();
    EXPECT_FALSE(joined->joinable());
    joined->join(); // no-op
    EXPECT_EQ(runs.load(), 1);

    // `release` holds the body back until the handle has been destroyed, so `finished` can only be
    // set by a thread that outlived it.
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    auto detached = platform::Thread::start(
        [&] {
            while (!release) platform::sleepMs(1);
            finished = true;
        },
        4096);
    ASSERT_NE(detached, nullptr);
    detached.reset(); // unjoined: detaches, the body runs on
    release = true;
    EXPECT_TRUE(eventually([&] { return finished.load(); }));

    // The exception has to be caught on the new thread: one that leaves a thread's function would
    // end the process.
    auto throwing = platform::Thread::start([] { throw std::runtime_error("body failed"); }, 4096);
    ASSERT_NE(throwing, nullptr);
    throwing->join(); // the process survives
}

TEST(PlatformThread, IdsArePositiveAndDistinct) {
    std::set<long> ids;
    for (int i = 0; i < 4; ++i) {
        auto thread = platform::Thread::start([] {}, 0);
        ASSERT_NE(thread, nullptr);
        EXPECT_GT(thread->id(), 0);
        // The threads run one after another, so an id reused after join() would leave fewer than
        // four in the set.
        ids.insert(thread->id());
        thread->join();
    }
    EXPECT_EQ(ids.size(), 4u);
}

TEST(PlatformCurrentThreadId, PositiveAndPerThread) {
    const long own = platform::currentThreadId();
    EXPECT_GT(own, 0);
    EXPECT_EQ(platform::currentThreadId(), own);
    std::atomic<long> other{0};
    auto thread = platform::Thread::start([&] { other = platform::currentThreadId(); }, 0);
    ASSERT_NE(thread, nullptr);
    thread->join();
    EXPECT_GT(other.load(), 0);
    EXPECT_NE(other.load(), own);
}

TEST(PlatformThread, EmptyBodyIsRefused) {
    int error = 0;
    EXPECT_EQ(platform::Thread::start(std::function<void()>(), 4096, &error), nullptr);
    EXPECT_EQ(error, EINVAL);
}

// Both systems round through this one function; the top of the range cannot round up.
TEST(PlatformThreadStart, StackSizesRoundUpToWholeUnitsAndDownAtTheTop) {
    struct Case {
        std::size_t size, unit, rounded;
    };
    // The largest multiple of 4096: SIZE_MAX % 4096 is 4095, so kTop is SIZE_MAX - 4095.
    constexpr std::size_t kTop = SIZE_MAX - SIZE_MAX % 4096;
    // kTop - 4095 lies one above the previous multiple and still rounds up to kTop. kTop + 1 has
    // no multiple above it in range, so it comes down.
    for (const Case &c : {Case{0, 4096, 0}, Case{1, 4096, 4096}, Case{4096, 4096, 4096}, Case{4097, 4096, 8192},
                          Case{4097, 65536, 65536}, Case{kTop, 4096, kTop}, Case{kTop - 4095, 4096, kTop},
                          Case{kTop + 1, 4096, kTop}, Case{SIZE_MAX, 4096, kTop}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(platform::thread_start::roundedToUnit(c.size, c.unit), c.rounded);
    }
}

} // namespace
