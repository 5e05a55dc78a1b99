#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/thread.h"

namespace {

TEST(PlatformSync, ATimedWaitEndsWithThePredicateOrTheTime) {
    platform::Mutex mutex;
    platform::ConditionVariable changed;
    bool ready = false;

    // Nobody notifies: the wait gives up after its time, and says so.
    std::unique_lock<platform::Mutex> lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(changed.waitFor(lock, 30, [&] { return ready; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    // A notification under the lock ends a wait far longer than the test.
    auto notifier = platform::Thread::start(
        [&] {
            {
                std::lock_guard<platform::Mutex> held(mutex);
                ready = true;
            }
            changed.notifyAll();
        },
        4096);
    ASSERT_NE(notifier, nullptr);
    EXPECT_TRUE(changed.waitFor(lock, 3600 * 1000, [&] { return ready; }));
    changed.wait(lock, [&] { return ready; }); // holds already: no wait
    lock.unlock();
    notifier->join();
}

TEST(PlatformSync, TryLockFailsWhileAnotherThreadHoldsTheMutex) {
    platform::Mutex mutex;
    std::atomic<bool> other{true};
    {
        std::lock_guard<platform::Mutex> held(mutex);
        auto trier = platform::Thread::start([&] { other = mutex.try_lock(); }, 4096);
        ASSERT_NE(trier, nullptr);
        trier->join();
    }
    EXPECT_FALSE(other.load());
    ASSERT_TRUE(mutex.try_lock());
    mutex.unlock();
}

} // namespace
