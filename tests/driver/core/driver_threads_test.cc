/*
 * Checks how driver threads are started, joined and stopped, using real threads and no sleeps. The
 * first test holds two driver threads and a procedure on a foreign thread at one gate, opens it
 * from a further thread and looks at what had finished when each context's join returned. The
 * second starts a thread without a context and ends its long pause with the process-wide stop.
 * Both also read the shared thread count, so a thread left running by another test would disturb
 * them.
 */
#include "driver/core/driver_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A gate a test opens once; threads wait at it without a time limit.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        // Notified after the lock is released, so a woken thread does not run straight into a
        // mutex that is still held.
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate lets a thread that arrives after open() pass at once, and sends one that
        // woke spuriously back to waiting.
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(DriverCoreThreads, ContextJoinWaitsForAProcedureOnAnyThreadAndJoinsOnlyThatContextsThreads) {
    auto contexts = std::make_unique<kdx::DriverContext[]>(2);
    kdx::DriverContext &context = contexts[0];
    kdx::DriverContext &other = contexts[1];
    const std::size_t before = kdx::DriverThreadCount();
    Gate gate;
    std::atomic<bool> ownBodyDone{false};
    // A procedure of the context on a thread that is not the driver's (as a host thread's hang-up).
    std::atomic<bool> procedureEnded{false};
    // Held in an optional so that the host thread can end the procedure at a moment of its
    // choosing, with reset().
    std::optional<kdx::ContextProcedure> procedure(std::in_place, context);
    std::thread host([&] {
        gate.wait();
        // Set before the reset: a join that waits for the procedure to end must then find the flag
        // true.
        procedureEnded = true;
        procedure.reset();
    });
    ASSERT_NE(kdx::StartDriverThread(&context,
                                     [&](kdx::ThreadStop &) {
                                         gate.wait();
                                         ownBodyDone = true;
                                     })
                  .result,
              -1);
    ASSERT_NE(kdx::StartDriverThread(&other, [&](kdx::ThreadStop &) { gate.wait(); }).result, -1);
    EXPECT_EQ(kdx::DriverThreadCount(), before + 2);

    // Opened from a further thread because the join below blocks this one.
    std::thread opener([&] { gate.open(); });
    kdx::JoinContextThreads(context);
    EXPECT_TRUE(procedureEnded);
    EXPECT_TRUE(ownBodyDone);
    EXPECT_EQ(context.runningProcedures.load(), 0);

    kdx::JoinContextThreads(other);
    EXPECT_EQ(kdx::DriverThreadCount(), before);
    opener.join();
    host.join();
}

TEST(DriverCoreThreads, TheAnnouncementComesFirstAndAStopCutsAPauseShort) {
    std::mutex mutex;
    std::vector<const char *> order;
    std::atomic<bool> pauseCut{false};
    const kdx::ThreadStart start = kdx::StartDriverThread(
        nullptr,
        [&](kdx::ThreadStop &stop) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back("body");
            }
            // Far longer than any test may take: only the stop ends it.
            pauseCut = stop.pause(3600 * 1000) && stop.requested();
        },
        [&](const kdx::ThreadStart &) {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back("announce");
        });
    ASSERT_GT(start.result, 0);
    EXPECT_EQ(start.error, 0);
    kdx::StopDriverThreads();
    EXPECT_TRUE(pauseCut);
    EXPECT_EQ(order, (std::vector<const char *>{"announce", "body"}));
    EXPECT_EQ(kdx::DriverThreadCount(), 0u);
}

} // namespace
