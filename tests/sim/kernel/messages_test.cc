// The shutdown message: TvxWaitMsg times out, hands over a posted message, and lets go of
// its waiters when their client disappears.
#include <array>
#include <cstring>
#include <thread>

#include "kernel_fixture.h"

namespace {

using MessageBuffer = std::array<unsigned char, 24>;

// A thread inside TvxWaitMsg; its buffer starts out as 0xAA bytes, to show what the wait wrote.
struct Waiter {
    // The thread starts in the body, once buffer and result have their first values, and it writes
    // to both through this, so a Waiter must stay where it was built. join() has to run before it
    // is destroyed, because destroying a std::thread that is still joinable ends the process.
    explicit Waiter(std::uint8_t client, std::uint32_t timeoutMs = 60000) {
        buffer.fill(0xAA);
        thread = std::thread([this, client, timeoutMs] { result = TvxWaitMsg(client, buffer.data(), timeoutMs); });
    }
    // result is a plain field without a lock. Reading it is sound only because thread.join() comes
    // first and makes the other thread's write visible here. Call it once per Waiter.
    std::uint16_t join() {
        thread.join();
        return result;
    }
    MessageBuffer buffer{};
    std::uint16_t result = 0xFFFF;
    std::thread thread;
};

// Tests call this before they post, remove or reset, so that the thread is known to be inside
// TvxWaitMsg. Without it the message could arrive first, and the test would cover a queued message
// instead of a woken waiter.
bool waitUntilWaiting(std::uint8_t client, int threads = 1) {
    return tvxsim::waitUntil([&] { return TvxSimWaitingThreads(client) == threads; });
}

TEST_F(KernelTest, WaitWithoutMessageTimesOut) {
    MessageBuffer buffer{};
    EXPECT_EQ(TvxWaitMsg(client, buffer.data(), 20), TVXSIM_NO_MESSAGE);
    EXPECT_EQ(TvxWaitMsg(client, buffer.data(), 0), TVXSIM_NO_MESSAGE);
    // A wait that timed out must also take itself off the count of waiting threads.
    EXPECT_EQ(TvxSimWaitingThreads(client), 0);
}

TEST_F(KernelTest, PostFromAnotherThreadEndsTheWaitWithTheShutdownMessage) {
    Waiter waiter(client);
    ASSERT_TRUE(waitUntilWaiting(client));
    ASSERT_EQ(TvxSimPostShutdown(client), TVX_OK);
    ASSERT_EQ(waiter.join(), TVX_OK);

    TvxSimMessage message;
    // The buffer is raw bytes, so the message is copied out rather than read through a cast
    // pointer, which could break alignment and aliasing rules.
    std::memcpy(&message, waiter.buffer.data(), sizeof message);
    EXPECT_EQ(message.code, static_cast<std::uint32_t>(TVXSIM_MESSAGE_SHUTDOWN));
    EXPECT_EQ(message.clientId, client);
    EXPECT_EQ(message.sequence, 1u);
    // These bytes were 0xAA before the wait, so a zero shows that the wait wrote them.
    for (unsigned char byte : message.reserved) {
        EXPECT_EQ(byte, 0);
    }
    EXPECT_EQ(TvxSimPendingMessages(client), 0) << "the message is consumed";
    EXPECT_EQ(TvxWaitMsg(client, waiter.buffer.data(), 0), TVXSIM_NO_MESSAGE);
}

TEST_F(KernelTest, MessagePostedBeforeTheWaitIsTakenAtOnceAndGoesOnlyToItsClient) {
    std::uint8_t other = 0;
    ASSERT_EQ(TvxMkClient("other", 1, 0, &other), TVX_OK);
    ASSERT_EQ(TvxSimPostShutdown(client), TVX_OK);
    ASSERT_EQ(TvxSimPostShutdown(client), TVX_OK);
    EXPECT_EQ(TvxSimPendingMessages(client), 2);

    MessageBuffer buffer{};
    // Two messages are queued at this point, yet the other client gets none of them.
    EXPECT_EQ(TvxWaitMsg(other, buffer.data(), 0), TVXSIM_NO_MESSAGE);
    // Two posts are two messages: two waits succeed and the third finds the queue empty.
    EXPECT_EQ(TvxWaitMsg(client, buffer.data(), 0), TVX_OK);
    EXPECT_EQ(TvxWaitMsg(client, buffer.data(), 0), TVX_OK);
    EXPECT_EQ(TvxWaitMsg(client, buffer.data(), 0), TVXSIM_NO_MESSAGE);
}

TEST_F(KernelTest, PostToAllReachesEveryClient) {
    std::uint8_t other = 0;
    ASSERT_EQ(TvxMkClient("other", 1, 0, &other), TVX_OK);
    Waiter first(client), second(other);
    ASSERT_TRUE(waitUntilWaiting(client));
    ASSERT_TRUE(waitUntilWaiting(other));
    // The count is the fixture's client plus "other".
    EXPECT_EQ(TvxSimPostShutdownAll(), 2u);
    EXPECT_EQ(first.join(), TVX_OK);
    EXPECT_EQ(second.join(), TVX_OK);
}

TEST_F(KernelTest, WaitRefusesUnknownClientAndNullBuffer) {
    MessageBuffer buffer{};
    EXPECT_EQ(TvxWaitMsg(42, buffer.data(), 60000), TVXSIM_UNKNOWN_CLIENT);
    EXPECT_EQ(TvxWaitMsg(client, nullptr, 60000), TVXSIM_BAD_ARGUMENT);
    EXPECT_EQ(TvxSimPostShutdown(42), TVXSIM_UNKNOWN_CLIENT);
}

TEST_F(KernelTest, RemovingTheClientReleasesItsWaiter) {
    Waiter waiter(client);
    ASSERT_TRUE(waitUntilWaiting(client));
    ASSERT_EQ(TvxRmClient(client), TVX_OK);
    EXPECT_EQ(waiter.join(), TVXSIM_UNKNOWN_CLIENT);
}

// A waiter from before a reset must not take a message meant for a new client that happens
// to get the same id.
TEST_F(KernelTest, WaiterOfAReplacedClientDoesNotStealTheNewClientsMessage) {
    Waiter waiter(client);
    ASSERT_TRUE(waitUntilWaiting(client));
    tvxsim::reset();
    std::uint8_t successor = 0;
    ASSERT_EQ(TvxMkClient("successor", 1, 0, &successor), TVX_OK);
    // The test proves something only if the id is really reused, hence the fatal check.
    ASSERT_EQ(successor, client);
    ASSERT_EQ(TvxSimPostShutdown(successor), TVX_OK);
    EXPECT_EQ(waiter.join(), TVXSIM_UNKNOWN_CLIENT);
    // The old waiter may wake after the successor's message is queued. One pending message shows
    // that it left without taking it.
    EXPECT_EQ(TvxSimPendingMessages(successor), 1);
}

} // namespace
