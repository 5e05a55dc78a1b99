// The modem procedures on a context of their own: every state transition of a dial and a
// hang-up, their lines, and the claims that keep two procedures of one channel apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/data/controller_access.h"
#include "driver/remote/modem_procedures.h"
#include "unit_fixture.h"

namespace kdxtest {
namespace {

using kdx::ModemThreadRecord;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Notes the modem state of one channel at the moment each log line is written.
class StateProbe {
public:
    // Registers itself for each log line from here on. A test creates the probe after any dial()
    // it needs, so that it sees just the lines of the procedure under test. The channel is held by
    // reference and must outlive the probe.
    explicit StateProbe(kdx::ChannelRecord &channel) : channel_(channel) {
        TvxSimSetLogCallback(&StateProbe::onLine, this);
    }
    // Unregisters before the members are destroyed; a later line would otherwise call into a dead
    // object. It clears the one callback, so two probes must not overlap.
    ~StateProbe() { TvxSimSetLogCallback(nullptr, nullptr); }
    // The callback holds the address of this object, so a copy would not be registered, yet its
    // destructor would end the registration of the first.
    StateProbe(const StateProbe &) = delete;
    StateProbe &operator=(const StateProbe &) = delete;

    // The states seen at the lines with this text.
    std::vector<std::uint16_t> at(const std::string &text) {
        // Lines can come from the threads of the procedures, so the map is read under the same
        // lock that onLine() takes.
        std::lock_guard<std::mutex> lock(mutex_);
        // A text that was never logged gives an empty list, which fails the comparison in the test
        // instead of raising an error.
        return seen_[text];
    }

private:
    // Static because the library's callback is a plain function; the first argument brings back
    // the probe.
    static void onLine(void *self, std::int32_t, const char *text) {
        auto *probe = static_cast<StateProbe *>(self);
        std::lock_guard<std::mutex> lock(probe->mutex_);
        // The state is taken while the line is being written. It therefore shows whether a
        // procedure changes its state before or after it reports a step, which the end state
        // cannot tell.
        probe->seen_[text].push_back(kdx::modemStateOf(probe->channel_).load());
    }
    kdx::ChannelRecord &channel_;
    std::mutex mutex_;
    std::map<std::string, std::vector<std::uint16_t>> seen_;
};

// Runs the procedures either directly on the test's thread, which makes lines and states
// predictable, or through StartModemProcedure() when two of them have to overlap.
class DataModemProcedures : public DataUnitTest {
protected:
    // Procedures work on the context, so all of them must have ended before the base class takes
    // it down, even when a test stopped early.
    void TearDown() override {
        kdx::WaitForModemProcedures(*context_);
        DataUnitTest::TearDown();
    }
    // Makes a new record for each call, because a procedure receives the record as a unique_ptr
    // and becomes its owner.
    std::unique_ptr<ModemThreadRecord> record(std::uint16_t channel, std::uint32_t withSampling) {
        return std::make_unique<ModemThreadRecord>(*context_, channel, kUnitDriver, withSampling);
    }
    // Dials channel 2 without sampling and forgets the traces.
    void dial() {
        kdx::ConnectThread(record(2, 0));
        // A failed ASSERT in a helper leaves the helper, not the test that called it; the test
        // then goes on with a channel that is not connected.
        ASSERT_EQ(state(2), kdx::MODEM_CONNECTED);
        // Clears calls and lines, so the tests that follow a dial can compare complete lists of
        // what the hang-up did.
        controllers().clearJournal();
        tvxsim::clearLog();
    }
    std::uint32_t gate(const std::string &name, const std::string &address) {
        return tvxsim::defineGate(name, 1, kUnitDriver - 1, address, 4);
    }
};

// Channel 1 has no modem. The procedure leaves between its first and last line without claiming
// the state.
TEST_F(DataModemProcedures, DialOnAChannelWithoutModemDoesNothing) {
    // A state other than idle is set beforehand so that an unwanted change to idle or connected
    // would be noticed.
    kdx::modemStateOf(channel(1)).store(kdx::MODEM_STOPPING);
    kdx::ConnectThread(record(1, 1));
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: ConnectThread() Started", "KDXLMR07: ConnectThread() Ended"));
    EXPECT_EQ(state(1), kdx::MODEM_STOPPING);
    EXPECT_THAT(controllers().journal(), IsEmpty());
}

// Without sampling the dial stops at MODEM_CONNECTED and does not touch the gates.
TEST_F(DataModemProcedures, DialWithoutSamplingEndsConnected) {
    const std::uint32_t level = gate("Level", "002R0001");
    StateProbe probe(channel(2));
    kdx::ConnectThread(record(2, 0));
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: ConnectThread() Started", "KDXLMR07: ConnectThread() Connecting...",
                                     "KDXLMR07: ConnectThread() Connected [OK]"));
    // The claim is made before the line is written, so the state is already MODEM_CONNECTING when
    // the line appears.
    EXPECT_THAT(probe.at("KDXLMR07: ConnectThread() Connecting..."), ElementsAre(kdx::MODEM_CONNECTING));
    EXPECT_EQ(state(2), kdx::MODEM_CONNECTED);
    EXPECT_TRUE(kdx::isConnected(channel(2)));
    EXPECT_EQ(controllers().connection("Remote").mode, TMX_CONNECT_MODEM_DIAL);
    EXPECT_EQ(tvxsim::gateFlag(level), 0u); // sampling left as it was
}

// With sampling the dial goes on after the connect: the state is MODEM_ENABLING_SAMPLING while the
// gates are walked, and MODEM_SAMPLING once the walk is done.
TEST_F(DataModemProcedures, DialWithSamplingPassesThroughFiveToSeven) {
    const std::uint32_t level = gate("Level", "002R0001");
    StateProbe probe(channel(2));
    kdx::ConnectThread(record(2, 1));
    EXPECT_THAT(probe.at("KDXLMR07: EnableSampling() enable sampling of gates"),
                ElementsAre(kdx::MODEM_ENABLING_SAMPLING));
    EXPECT_EQ(state(2), kdx::MODEM_SAMPLING);
    EXPECT_EQ(tvxsim::gateFlag(level), 8u); // IN_MONITOR, the default
}

// After a refused connect the claim has to be returned. A state left at MODEM_CONNECTING would
// block later dials, which start from idle only. Sampling was asked for but is not begun.
TEST_F(DataModemProcedures, FailedDialLeavesTheChannelIdle) {
    ASSERT_EQ(controllers().injectStatus("TmxConnectChannel", TMX_NOCONNECT), TMXSIM_OK);
    kdx::ConnectThread(record(2, 1));
    EXPECT_THAT(
        lines(),
        ElementsAre("KDXLMR07: ConnectThread() Started", "KDXLMR07: ConnectThread() Connecting...",
                    "KDXLMR07: ConnectChannel() 2 Failed. TMX Error: Can't connect to Olan station.",
                    "KDXLMR07: ConnectThread() Connecting ERROR: the communication library refused the connection"));
    EXPECT_EQ(state(2), kdx::MODEM_IDLE);
    EXPECT_FALSE(kdx::isConnected(channel(2)));
}

// A dial takes the channel only if its state is idle. MODEM_STOPPING counts as busy here, although
// a hang-up may start from it.
TEST_F(DataModemProcedures, DialIsClaimedFromIdleOnly) {
    for (std::uint16_t busy : {kdx::MODEM_CONNECTING, kdx::MODEM_CONNECTED, kdx::MODEM_STOPPING}) {
        SCOPED_TRACE(busy);
        tvxsim::clearLog();
        // The state is set by hand; no other procedure is running that could change it.
        kdx::modemStateOf(channel(2)).store(busy);
        kdx::ConnectThread(record(2, 0));
        EXPECT_THAT(lines(), ElementsAre("KDXLMR07: ConnectThread() Started",
                                         "KDXLMR07: ConnectThread() Channel 002 is busy (modem state " +
                                             std::to_string(busy) + "), no dial"));
        // The procedure that loses must leave the state alone, as it belongs to another procedure.
        EXPECT_EQ(state(2), busy);
    }
    EXPECT_THAT(controllers().journal(), IsEmpty());
}

// Both dials are started successfully; the decision is made inside the procedures, by the claim on
// the modem state.
TEST_F(DataModemProcedures, TwoDialsAtOnceDialOnce) {
    // The delay of 100 holds the first dial inside the library, so the second meets a dial in
    // progress. Should it start later, it finds a connected channel and is turned away just the
    // same.
    ASSERT_EQ(controllers().setDelay("TmxConnectChannel", 100), TMXSIM_OK);
    ASSERT_TRUE(kdx::StartModemProcedure(kdx::ConnectThread, record(2, 0)));
    ASSERT_TRUE(kdx::StartModemProcedure(kdx::ConnectThread, record(2, 0)));
    kdx::WaitForModemProcedures(*context_);
    // The wait is over when the counter of running procedures has gone back to 0.
    EXPECT_EQ(context_->runningProcedures.load(), 0);
    EXPECT_EQ(controllers().journal("TmxConnectChannel").size(), 1u);
    EXPECT_EQ(logMatching(kUnitDriver, "no dial").size(), 1u);
    EXPECT_EQ(state(2), kdx::MODEM_CONNECTED);
}

// Both kinds of hang-up end at once if the channel is not connected, even when sampling is
// requested: no walk over the gates and no library call.
TEST_F(DataModemProcedures, HangUpOfAnUnconnectedChannelDoesNothing) {
    kdx::DisonnectThread(record(2, 1));
    kdx::DisonnectThreadAfterError(record(2, 1));
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: DisonnectThread() Started", "KDXLMR07: DisonnectThread() Ended",
                                     "KDXLMR07: DisonnectThreadAfterError() Started",
                                     "KDXLMR07: DisonnectThreadAfterError() Ended"));
    EXPECT_EQ(state(2), kdx::MODEM_IDLE);
    EXPECT_THAT(controllers().journal(), IsEmpty());
}

// The states run from MODEM_STOPPING during the walk over the gates, through MODEM_DISCONNECTING,
// to MODEM_IDLE. Sampling is switched off while the line is still up.
TEST_F(DataModemProcedures, HangUpWithSamplingGoesNineTenZero) {
    const std::uint32_t level = gate("Level", "002R0001");
    dial();
    StateProbe probe(channel(2));
    kdx::DisonnectThread(record(2, 1));
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: DisonnectThread() Started",
                                     "KDXLMR07: DisableSampling() disable sampling of gates",
                                     "KDXLMR07: DisonnectThread() Disonnecting...",
                                     "KDXLMR07: DisonnectThread() Disonnected [OK]"));
    EXPECT_THAT(probe.at("KDXLMR07: DisableSampling() disable sampling of gates"), ElementsAre(kdx::MODEM_STOPPING));
    EXPECT_EQ(state(2), kdx::MODEM_IDLE);
    EXPECT_FALSE(kdx::isConnected(channel(2)));
    // The flag is now 16, a value of its own, and not the 0 the gate had before it was ever
    // walked.
    EXPECT_EQ(tvxsim::gateFlag(level), 16u);
    // The library itself must have no handle left, beyond the driver's own flag being cleared.
    EXPECT_EQ(controllers().connection("Remote").handles, 0);
}

// Without sampling there is no walk, so the first state seen is MODEM_DISCONNECTING, and the gate
// keeps its flag of 0.
TEST_F(DataModemProcedures, HangUpWithoutSamplingGoesStraightToTen) {
    const std::uint32_t level = gate("Level", "002R0001");
    dial();
    StateProbe probe(channel(2));
    kdx::DisonnectThread(record(2, 0));
    EXPECT_THAT(lines(),
                ElementsAre("KDXLMR07: DisonnectThread() Started", "KDXLMR07: DisonnectThread() Disonnecting...",
                            "KDXLMR07: DisonnectThread() Disonnected [OK]"));
    EXPECT_THAT(probe.at("KDXLMR07: DisonnectThread() Disonnecting..."), ElementsAre(kdx::MODEM_DISCONNECTING));
    EXPECT_EQ(state(2), kdx::MODEM_IDLE);
    EXPECT_EQ(tvxsim::gateFlag(level), 0u);
}

// If the library refuses, the line still exists. The channel stays marked as connected and returns
// from MODEM_DISCONNECTING to MODEM_STOPPING, a state from which a further hang-up is accepted.
TEST_F(DataModemProcedures, RefusedHangUpStaysConnectedInNineAndCanBeRetried) {
    dial();
    // The injected status applies to one call, so the second hang-up below meets a library that
    // works again.
    ASSERT_EQ(controllers().injectStatus("TmxDisconnectChannel", TMX_NORESP), TMXSIM_OK);
    StateProbe probe(channel(2));
    kdx::DisonnectThread(record(2, 0));
    EXPECT_THAT(
        lines(),
        ElementsAre("KDXLMR07: DisonnectThread() Started", "KDXLMR07: DisonnectThread() Disonnecting...",
                    "KDXLMR07: DisconnectChannel() 2 Failed. TMX Error: No response.",
                    "KDXLMR07: DisonnectThread() Disconnecting ERROR: the communication library refused the hang-up"));
    EXPECT_THAT(probe.at("KDXLMR07: DisconnectChannel() 2 Failed. TMX Error: No response."),
                ElementsAre(kdx::MODEM_DISCONNECTING));
    EXPECT_EQ(state(2), kdx::MODEM_STOPPING);
    EXPECT_TRUE(kdx::isConnected(channel(2)));

    tvxsim::clearLog();
    // The retry asks for sampling to be switched off, so more lines come before the last one; only
    // the end is compared.
    kdx::DisonnectThread(record(2, 1));
    EXPECT_EQ(lines().back(), "KDXLMR07: DisonnectThread() Disonnected [OK]");
    EXPECT_EQ(state(2), kdx::MODEM_IDLE);
    EXPECT_FALSE(kdx::isConnected(channel(2)));
}

// Follows the same path as the normal hang-up when the library agrees; the two procedures part
// ways only when it refuses.
TEST_F(DataModemProcedures, HangUpAfterErrorWithSamplingSetsNineBeforeTheWalk) {
    const std::uint32_t level = gate("Level", "002R0001");
    dial();
    StateProbe probe(channel(2));
    kdx::DisonnectThreadAfterError(record(2, 1));
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: DisonnectThreadAfterError() Started",
                                     "KDXLMR07: DisableSampling() disable sampling of gates",
                                     "KDXLMR07: DisonnectThreadAfterError() Disonnecting...",
                                     "KDXLMR07: DisonnectThreadAfterError() Disonnected [OK]"));
    EXPECT_THAT(probe.at("KDXLMR07: DisableSampling() disable sampling of gates"), ElementsAre(kdx::MODEM_STOPPING));
    EXPECT_EQ(state(2), kdx::MODEM_IDLE);
    EXPECT_FALSE(kdx::isConnected(channel(2)));
    EXPECT_EQ(tvxsim::gateFlag(level), 16u);
}

// After an error the line is given up in any case. The refusal is logged, but the channel still
// ends idle and unconnected, where DisonnectThread() would stay in MODEM_STOPPING.
TEST_F(DataModemProcedures, HangUpAfterErrorGivesTheLineUpWhateverTheLibrarySays) {
    dial();
    ASSERT_EQ(controllers().injectStatus("TmxDisconnectChannel", TMX_NORESP), TMXSIM_OK);
    StateProbe probe(channel(2));
    kdx::DisonnectThreadAfterError(record(2, 0));
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: DisonnectThreadAfterError() Started",
                                     "KDXLMR07: DisonnectThreadAfterError() Disonnecting...",
                                     "KDXLMR07: DisconnectChannel() 2 Failed. TMX Error: No response.",
                                     "KDXLMR07: DisonnectThreadAfterError() Disonnected [OK]"));
    EXPECT_THAT(probe.at("KDXLMR07: DisonnectThreadAfterError() Disonnecting..."),
                ElementsAre(kdx::MODEM_DISCONNECTING));
    EXPECT_EQ(state(2), kdx::MODEM_IDLE);
    EXPECT_FALSE(kdx::isConnected(channel(2)));
}

// The states MODEM_CONNECTING and MODEM_ENABLING_SAMPLING belong to a running dial. A hang-up that
// broke in would take the line away beneath it.
TEST_F(DataModemProcedures, NoHangUpWhileADialOrTheSwitchingOnIsUnderWay) {
    // The real dial is needed for the connected flag; without it the hang-up would end before it
    // looks at the state.
    dial();
    for (std::uint16_t busy : {kdx::MODEM_CONNECTING, kdx::MODEM_ENABLING_SAMPLING}) {
        SCOPED_TRACE(busy);
        kdx::modemStateOf(channel(2)).store(busy);
        tvxsim::clearLog();
        kdx::DisonnectThread(record(2, 1));
        EXPECT_THAT(lines(), ElementsAre("KDXLMR07: DisonnectThread() Started",
                                         "KDXLMR07: DisonnectThread() Channel 002 is busy (modem state " +
                                             std::to_string(busy) + "), no hang-up"));
        EXPECT_EQ(state(2), busy);
    }
    // Holds for both rows, since dial() emptied the journal before the loop.
    EXPECT_THAT(controllers().journal(), IsEmpty());
    EXPECT_TRUE(kdx::isConnected(channel(2)));
}

// Pairs the two kinds of hang-up, which must respect the same claim.
TEST_F(DataModemProcedures, TwoHangUpsAtOnceHangUpOnce) {
    dial();
    // Keeps the first hang-up in the library while the second starts. If the second comes late, it
    // finds the channel unconnected and does nothing, so one call is expected either way.
    ASSERT_EQ(controllers().setDelay("TmxDisconnectChannel", 100), TMXSIM_OK);
    ASSERT_TRUE(kdx::StartModemProcedure(kdx::DisonnectThread, record(2, 0)));
    ASSERT_TRUE(kdx::StartModemProcedure(kdx::DisonnectThreadAfterError, record(2, 0)));
    kdx::WaitForModemProcedures(*context_);
    EXPECT_EQ(controllers().journal("TmxDisconnectChannel").size(), 1u);
    EXPECT_EQ(state(2), kdx::MODEM_IDLE);
    EXPECT_FALSE(kdx::isConnected(channel(2)));
}

// The wait must cover the complete procedure, including the walk over the gates after the connect,
// not merely the library call.
TEST_F(DataModemProcedures, WaitingForProceduresOutlastsADial) {
    ASSERT_EQ(controllers().setDelay("TmxConnectChannel", 200), TMXSIM_OK);
    ASSERT_TRUE(kdx::StartModemProcedure(kdx::ConnectThread, record(2, 1)));
    kdx::WaitForModemProcedures(*context_);
    EXPECT_EQ(context_->runningProcedures.load(), 0);
    // MODEM_SAMPLING is reached at the very end, so it shows that the wait did not return early.
    EXPECT_EQ(state(2), kdx::MODEM_SAMPLING);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: ConnectThread() Started", "KDXLMR07: ConnectThread() Connecting...",
                                     "KDXLMR07: ConnectThread() Connected [OK]",
                                     "KDXLMR07: EnableSampling() enable sampling of gates"));
}

// Reads and a dial share the channel record without being ordered. The test does not prescribe the
// outcome, only that state and connected flag fit together afterwards.
TEST_F(DataModemProcedures, ReadsDuringADialSeeAWholeHandleAndAConsistentEnd) {
    ASSERT_EQ(controllers().setDelay("TmxConnectChannel", 50), TMXSIM_OK);
    ASSERT_TRUE(kdx::StartModemProcedure(kdx::ConnectThread, record(2, 0)));
    // Filled in by hand, since the read is called directly and no block command prepares the
    // record.
    KdxBlockRecord register_{};
    register_.addressText = "002R0001";
    register_.tag = TagAddress{2, 'R', 1, -1, 32};
    register_.count = 1;
    std::int32_t value = 0;
    // Reads go to the library with whatever handle the channel has while the dial runs.
    ASSERT_TRUE(tvxsim::waitUntil([&] {
        // The result is ignored on purpose: before the connect the reads may fail, and what
        // matters is that they run alongside the dial.
        kdx::ReadRTCData(*context_, register_, 'R', &value);
        return context_->runningProcedures.load() == 0;
    }));
    // Ends the procedures before state and flag are compared; while one is running, the two may be
    // changed at different moments.
    kdx::WaitForModemProcedures(*context_);
    // A read that failed before the dial ended may have hung the fresh line up again; either
    // way state and flag agree.
    const bool connected = kdx::isConnected(channel(2));
    // Two pairs are allowed: connected in both, or idle and unconnected. A mixture would mean that
    // a read and the dial had overwritten parts of each other's result.
    EXPECT_TRUE((state(2) == kdx::MODEM_CONNECTED && connected) || (state(2) == kdx::MODEM_IDLE && !connected))
        << state(2) << " " << connected;
}

class DataModemWithoutConnectFunctions : public DataModemProcedures {
protected:
    // Takes the place of the fixture's usual library directory, so the same helpers run against a
    // library without TmxConnectChannel.
    std::string libraryDirectory() const override { return variantDir("missing-TmxConnectChannel"); }
};

// The missing function is reported twice, once by the lookup and once by the procedure, and the
// end state is the same as after a refused connect.
TEST_F(DataModemWithoutConnectFunctions, DialSaysTheFunctionIsMissing) {
    kdx::ConnectThread(record(2, 0));
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: ConnectThread() Started", "KDXLMR07: ConnectThread() Connecting...",
                                     "KDXLMR07: ConnectChannel() Failed to get TmxConnectChannel() address ",
                                     "KDXLMR07: ConnectThread() Connecting ERROR: TmxConnectChannel() not found in the "
                                     "communication library"));
    EXPECT_EQ(state(2), kdx::MODEM_IDLE);
}

class DataModemWithoutDisconnectFunction : public DataModemProcedures {
protected:
    // TmxConnectChannel is still present in this variant, so dial() works and the gap shows at the
    // hang-up.
    std::string libraryDirectory() const override { return variantDir("missing-TmxDisconnectChannel"); }
};

TEST_F(DataModemWithoutDisconnectFunction, HangUpSaysTheFunctionIsMissing) {
    // A variant keeps a library state of its own: its plant comes from the file.
    dial();
    kdx::DisonnectThread(record(2, 0));
    EXPECT_THAT(lines(),
                ElementsAre("KDXLMR07: DisonnectThread() Started", "KDXLMR07: DisonnectThread() Disonnecting...",
                            "KDXLMR07: DisconnectChannel() Failed to get TmxDisconnectChannel() address ",
                            "KDXLMR07: DisonnectThread() Disconnecting ERROR: TmxDisconnectChannel() not found in the "
                            "communication library"));
    // A hang-up that cannot be called is treated like a refused one: the channel stays connected
    // in MODEM_STOPPING.
    EXPECT_EQ(state(2), kdx::MODEM_STOPPING);
    EXPECT_TRUE(kdx::isConnected(channel(2)));
}

} // namespace
} // namespace kdxtest
