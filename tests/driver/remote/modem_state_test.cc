// The modem state's moves on a context of their own: which claims succeed from which state,
// and that racing claims never let two procedures hold one channel.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "driver/remote/modem_state.h"

namespace {

using kdx::HangUpClaim;

constexpr int kChannel = 3;
// The loops below test each rule against this whole list, so a state added to the driver is
// covered only once it is added here too.
const std::vector<std::uint16_t> kEveryState = {
    kdx::MODEM_IDLE,     kdx::MODEM_CONNECTING, kdx::MODEM_ENABLING_SAMPLING, kdx::MODEM_CONNECTED,
    kdx::MODEM_SAMPLING, kdx::MODEM_STOPPING,   kdx::MODEM_DISCONNECTING};

// Calls the state functions directly on a fresh context, with no library loaded and no procedure
// running. What changes in the channel therefore comes from the call under test.
class RemoteModemState : public ::testing::Test {
protected:
    // A hang-up can be claimed only for a channel that uses a modem and is connected. Both are set
    // here, so that the state alone decides in most tests.
    void SetUp() override {
        channel().setup.useModem = 1;
        kdx::connectedFlag(channel()).store(1);
    }
    kdx::ChannelRecord &channel() { return context_->channels[kChannel]; }
    std::uint16_t state() { return kdx::modemStateNow(channel()); }
    // Bypasses the claims, so a test can start from a state without going through the moves that
    // lead there.
    void set(std::uint16_t state) { kdx::modemStateOf(channel()).store(state); }

    std::unique_ptr<kdx::DriverContext> context_ = std::make_unique<kdx::DriverContext>();
};

TEST_F(RemoteModemState, DialIsClaimedFromIdleOnly) {
    for (std::uint16_t from : kEveryState) {
        SCOPED_TRACE(from);
        set(from);
        // Starting from 99 shows that claimDial reports the state it found when it refuses as well
        // as when it succeeds.
        std::uint16_t seen = 99;
        EXPECT_EQ(kdx::claimDial(channel(), seen), from == kdx::MODEM_IDLE);
        EXPECT_EQ(seen, from);
        EXPECT_EQ(state(), from == kdx::MODEM_IDLE ? std::uint16_t{kdx::MODEM_CONNECTING} : from);
    }
}

// Follows the three ends of a dial. A failed one returns to idle by itself, so the next claim
// needs no reset; a successful one has to be set back first.
TEST_F(RemoteModemState, DialEndsIdleConnectedOrSampling) {
    std::uint16_t seen = 0;
    ASSERT_TRUE(kdx::claimDial(channel(), seen));
    kdx::dialFailed(channel());
    EXPECT_EQ(state(), kdx::MODEM_IDLE);

    ASSERT_TRUE(kdx::claimDial(channel(), seen));
    kdx::dialled(channel());
    EXPECT_EQ(state(), kdx::MODEM_CONNECTED);

    set(kdx::MODEM_IDLE);
    ASSERT_TRUE(kdx::claimDial(channel(), seen));
    // The second argument is the state the switch must start from: MODEM_CONNECTING inside a dial,
    // MODEM_CONNECTED for the shortcut.
    ASSERT_TRUE(kdx::beginSampling(channel(), kdx::MODEM_CONNECTING));
    EXPECT_EQ(state(), kdx::MODEM_ENABLING_SAMPLING);
    kdx::endSampling(channel());
    EXPECT_EQ(state(), kdx::MODEM_SAMPLING);
}

// The SAMPLE shortcut starts from a settled connection only; anything else stays as it was.
TEST_F(RemoteModemState, SamplingIsSwitchedOnFromConnectedOnly) {
    for (std::uint16_t from : kEveryState) {
        SCOPED_TRACE(from);
        set(from);
        EXPECT_EQ(kdx::beginSampling(channel(), kdx::MODEM_CONNECTED), from == kdx::MODEM_CONNECTED);
        EXPECT_EQ(state(), from == kdx::MODEM_CONNECTED ? std::uint16_t{kdx::MODEM_ENABLING_SAMPLING} : from);
    }
    // A hang-up that took over meanwhile keeps its state.
    set(kdx::MODEM_DISCONNECTING);
    // endSampling must not overwrite a state that is no longer its own, or the channel would look
    // connected in the middle of a hang-up.
    kdx::endSampling(channel());
    EXPECT_EQ(state(), kdx::MODEM_DISCONNECTING);
}

TEST_F(RemoteModemState, HangUpIsClaimedFromSettledStatesOfAConnectedModem) {
    for (std::uint16_t from : kEveryState) {
        SCOPED_TRACE(from);
        set(from);
        // The claim ends with each round. If it were still held, the next round would get kBusy
        // whatever its state.
        const HangUpClaim claim(*context_, kChannel, kdx::MODEM_STOPPING);
        // Idle counts as settled here, because the connected flag is set and there is still a line
        // to hang up.
        const bool settled = from != kdx::MODEM_CONNECTING && from != kdx::MODEM_ENABLING_SAMPLING;
        EXPECT_EQ(claim.outcome(), settled ? HangUpClaim::kClaimed : HangUpClaim::kBusy);
        EXPECT_EQ(state(), settled ? std::uint16_t{kdx::MODEM_STOPPING} : from);
    }
    set(kdx::MODEM_CONNECTED);
    kdx::connectedFlag(channel()).store(0);
    EXPECT_EQ(HangUpClaim(*context_, kChannel, kdx::MODEM_DISCONNECTING).outcome(), HangUpClaim::kNothingToHangUp);
    // The flag is restored first, so that the next result comes from useModem alone.
    kdx::connectedFlag(channel()).store(1);
    channel().setup.useModem = 0;
    EXPECT_EQ(HangUpClaim(*context_, kChannel, kdx::MODEM_DISCONNECTING).outcome(), HangUpClaim::kNothingToHangUp);
    EXPECT_EQ(state(), kdx::MODEM_CONNECTED);
}

// A claim that was not granted must be harmless: its calls may not move a state that belongs to
// the holder.
TEST_F(RemoteModemState, OneHangUpAtATimeAndOnlyTheClaimedOneMoves) {
    set(kdx::MODEM_CONNECTED);
    {
        HangUpClaim first(*context_, kChannel, kdx::MODEM_STOPPING);
        ASSERT_TRUE(first.claimed());
        first.disconnecting();
        HangUpClaim second(*context_, kChannel, kdx::MODEM_DISCONNECTING);
        EXPECT_EQ(second.outcome(), HangUpClaim::kBusy);
        // On a granted claim this would set MODEM_IDLE. The second claim holds nothing, so the
        // state stays at MODEM_DISCONNECTING.
        second.hungUp();
        EXPECT_EQ(state(), kdx::MODEM_DISCONNECTING);
        // The line is still up after a refusal, so the state goes back to MODEM_STOPPING and not
        // to idle.
        first.refused();
        EXPECT_EQ(state(), kdx::MODEM_STOPPING);
    }
    // Released: the refused hang-up can be tried again.
    HangUpClaim again(*context_, kChannel, kdx::MODEM_DISCONNECTING);
    ASSERT_TRUE(again.claimed());
    again.hungUp();
    EXPECT_EQ(state(), kdx::MODEM_IDLE);
}

TEST_F(RemoteModemState, HangUpDuringADialIsRefusedAndDialDuringAHangUpToo) {
    std::uint16_t seen = 0;
    ASSERT_TRUE(kdx::claimDial(channel(), seen));
    // The claim is a temporary and is gone at the end of the statement, so it cannot disturb the
    // dial that goes on.
    EXPECT_EQ(HangUpClaim(*context_, kChannel, kdx::MODEM_STOPPING).outcome(), HangUpClaim::kBusy);
    kdx::dialled(channel());
    EXPECT_EQ(state(), kdx::MODEM_CONNECTED);

    HangUpClaim hangUp(*context_, kChannel, kdx::MODEM_DISCONNECTING);
    ASSERT_TRUE(hangUp.claimed());
    EXPECT_FALSE(kdx::claimDial(channel(), seen));
    // The refused dial sees the state that the claim was constructed with.
    EXPECT_EQ(seen, kdx::MODEM_DISCONNECTING);
    hangUp.hungUp();
    // The claim object still exists here, but hungUp has already made the channel idle, and that
    // is enough for a new dial.
    EXPECT_TRUE(kdx::claimDial(channel(), seen));
}

// Many threads write CONNECT at once: one dial.
TEST_F(RemoteModemState, RacingDialsClaimOnce) {
    constexpr int kThreads = 8;
    // A race shows only now and then, so it is run 50 times with eight threads each.
    for (int round = 0; round < 50; ++round) {
        set(kdx::MODEM_IDLE);
        std::atomic<int> claims{0};
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                // Holds each thread until all eight have started; otherwise early ones could
                // finish before the last was created.
                start.arrive_and_wait();
                std::uint16_t seen = 0;
                if (kdx::claimDial(channel(), seen)) ++claims;
            });
        }
        for (std::thread &thread : threads) thread.join();
        ASSERT_EQ(claims.load(), 1) << "round " << round;
        EXPECT_EQ(state(), kdx::MODEM_CONNECTING);
    }
}

// A dialler and a hang-up loop on one channel: the one that holds it is never joined by the other.
TEST_F(RemoteModemState, RacingDialAndHangUpNeverHoldTogether) {
    constexpr int kRounds = 2000;
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> held{0};
    // Counts itself in and checks that nobody was there: the sole holder gets 0 back from
    // fetch_add, while a second one gets 1 and is noted as an overlap.
    const auto hold = [&] {
        if (holders.fetch_add(1) != 0) ++overlaps;
        ++held;
    };
    std::latch start(2);
    std::thread dialler([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i) {
            std::uint16_t seen = 0;
            if (!kdx::claimDial(channel(), seen)) continue;
            hold();
            // Has to come before dialled, which opens the channel to the hang-up thread. In the
            // reverse order a rightful new holder could be counted as an overlap.
            holders.fetch_sub(1);
            kdx::dialled(channel());
        }
    });
    std::thread hangUps([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i) {
            HangUpClaim claim(*context_, kChannel, kdx::MODEM_DISCONNECTING);
            if (!claim.claimed()) continue;
            hold();
            // Leaves the count before hungUp for the same reason: from then on the dialler may
            // claim.
            holders.fetch_sub(1);
            claim.hungUp();
        }
    });
    dialler.join();
    hangUps.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Without this the test would also pass if no claim ever succeeded.
    EXPECT_GT(held.load(), 0);
    const std::uint16_t end = state();
    // Whichever thread held the channel last decides the end: a dial leaves it connected, a
    // hang-up idle.
    EXPECT_TRUE(end == kdx::MODEM_IDLE || end == kdx::MODEM_CONNECTED) << end;
}

} // namespace
