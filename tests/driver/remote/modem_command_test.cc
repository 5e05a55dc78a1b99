// Writes to the modem command tags through KdxMain: what each tag does in each modem state, the
// SAMPLE shortcut, and a single dial for simultaneous writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "driver/remote/modem_procedures.h"
#include "remote_fixture.h"
#include "schema/channel_record.h"

namespace kdxtest {
namespace {

using kdx::MODEM_CONNECTED;
using kdx::MODEM_IDLE;
using kdx::MODEM_SAMPLING;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends commands to channel 2 through the host's write path, but reads and forces the modem state
// directly in the channel record.
class RemoteModemCommand : public RemoteTest {
protected:
    // Appends the word to 002M, so CONNECT is written to 002MCONNECT, and returns the driver's
    // write result. The value is cut to 16 bits.
    std::int32_t command(const std::string &word, std::uint32_t written = 1) {
        Values values;
        values.setU16(2, static_cast<std::uint16_t>(written));
        return write(tag("002M" + word, 0), values);
    }
    std::uint16_t state() { return kdx::modemStateOf(host_->channel(2)).load(); }
    // Stores the number with no dial or hang-up behind it. Tests that use this put MODEM_IDLE back
    // before they end.
    void setState(std::uint16_t value) { kdx::modemStateOf(host_->channel(2)).store(value); }
    // Waits for the procedure count as well as the state: a thread may have stored its last state
    // and still be running, and the next step must not overlap with it.
    bool settlesIn(std::uint16_t value) {
        return tvxsim::waitUntil([&] { return state() == value && host_->context()->runningProcedures == 0; });
    }
    // Counts the connect calls since the journal was last cleared, so a test that has already
    // dialled must clear it first.
    static std::size_t dials() { return controllers().journal("TmxConnectChannel").size(); }
};

// Both words go through the same table: states 4 to 7 must give the line about a modem still
// connected, 9 and 10 the one about disconnecting.
TEST_F(RemoteModemCommand, ConnectAndSampleAreRefusedUnlessIdle) {
    const std::string busy = "KDXLMR01: ModemCommand() Error, modem is busy, disconnecting";
    const std::string still = "KDXLMR01: ModemCommand() Error, modem still connected or already connecting";
    const std::vector<std::pair<std::uint16_t, std::string>> cases = {{4, still}, {5, still}, {6, still},
                                                                      {7, still}, {9, busy},  {10, busy}};
    for (const char *word : {"CONNECT", "SAMPLE"}) {
        for (const auto &[value, line] : cases) {
            SCOPED_TRACE(std::string(word) + " in state " + std::to_string(value));
            setState(value);
            // The log is compared as a whole below, so lines of the previous round have to go
            // first.
            clearTraces();
            EXPECT_EQ(command(word), 1);
            EXPECT_THAT(lines(),
                        ElementsAre("KDXLMR01: ModemCommand() Parsing modem command",
                                    "KDXLMR01: ModemCommand() Tag '002M" + std::string(word) + "' written", line));
            // A refused command must leave the state to the procedure that holds it and must not
            // reach the library.
            EXPECT_EQ(state(), value);
            EXPECT_EQ(dials(), 0u);
        }
    }
    // The last forced state is 10, and no procedure would ever move it on.
    setState(MODEM_IDLE);
}

// The write itself is the command: 0 dials just as 1 and 4242 do. Each round hangs up again,
// because a CONNECT on a connected line would be refused with 1.
TEST_F(RemoteModemCommand, ConnectDialsOnAThreadWhateverTheValueWritten) {
    for (std::uint32_t written : {0u, 1u, 4242u}) {
        SCOPED_TRACE(written);
        clearTraces();
        // Result 0 only says that the dial was started. Whether it succeeded shows in the state
        // the thread leaves behind.
        EXPECT_EQ(command("CONNECT", written), 0);
        ASSERT_TRUE(settlesIn(MODEM_CONNECTED));
        EXPECT_TRUE(
            tvxsim::logHasSequence({"KDXLMR01: ConnectThread() Started", "KDXLMR01: ConnectThread() Connecting...",
                                    "KDXLMR01: ConnectThread() Connected [OK]"}));
        EXPECT_EQ(controllers().connection("Remote").mode, 2);
        EXPECT_EQ(command("DISCONNECT", written), 0);
        // No wait is needed here, since the hang-up has finished by the time the write returns.
        EXPECT_EQ(state(), MODEM_IDLE);
        EXPECT_FALSE(kdx::isConnected(host_->channel(2)));
    }
}

// Covers both ways into MODEM_SAMPLING: a dial that switches sampling on at its end, and a switch
// on a line that CONNECT has already opened.
TEST_F(RemoteModemCommand, SampleDialsWithSamplingOrSwitchesSamplingOnAConnectedLine) {
    // Both gates must exist before sampling starts, as its effect is read from their flags. The
    // status gate is the counterpart whose flag has to stay 0.
    const std::uint32_t level = gate("002R0001", KDX_TYPE_SIGNED32);
    const std::uint32_t status = gate("002MSTATUS", 0);
    EXPECT_EQ(command("SAMPLE"), 0);
    ASSERT_TRUE(settlesIn(MODEM_SAMPLING));
    EXPECT_EQ(tvxsim::gateFlag(level), 8u); // the channel's default sampling, in monitor
    EXPECT_EQ(tvxsim::gateFlag(status), 0u);
    // The line is sampling already, so the same command is now refused.
    EXPECT_EQ(command("SAMPLE"), 1);
    EXPECT_THAT(lines(), Contains("KDXLMR01: ModemCommand() Error, modem still connected or already connecting"));

    EXPECT_EQ(command("DISCONNECT"), 0);
    // Hanging up takes the gate from flag 8 to 16, which lets the later check for 8 prove that
    // sampling was switched on anew.
    EXPECT_EQ(tvxsim::gateFlag(level), 16u);
    EXPECT_EQ(command("CONNECT"), 0);
    ASSERT_TRUE(settlesIn(MODEM_CONNECTED));
    // Both dials so far are in the journal; without this the count below would be 2 instead of 0.
    controllers().clearJournal();
    // Connected without sampling: switched on on the host's thread, no dial.
    EXPECT_EQ(command("SAMPLE"), 0);
    // The state is compared at once, without settlesIn, because no thread is involved in this
    // path.
    EXPECT_EQ(state(), MODEM_SAMPLING);
    EXPECT_EQ(tvxsim::gateFlag(level), 8u);
    EXPECT_EQ(dials(), 0u);
}

// The result is 0 in each case here, even where nothing is hung up, so the state and the journal
// have to show what was done.
TEST_F(RemoteModemCommand, DisconnectRunsTheHangUpOnTheHostsThread) {
    // Idle and not connected: the procedure only says it started and ended.
    EXPECT_EQ(command("DISCONNECT"), 0);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: ModemCommand() Parsing modem command",
                                     "KDXLMR01: ModemCommand() Tag '002MDISCONNECT' written",
                                     "KDXLMR01: DisonnectThread() Started", "KDXLMR01: DisonnectThread() Ended"));
    // While dialling nothing is done; a hang-up call already under way is not repeated.
    for (std::uint16_t value : {4, 10}) {
        SCOPED_TRACE(value);
        setState(value);
        clearTraces();
        EXPECT_EQ(command("DISCONNECT"), 0);
        EXPECT_EQ(state(), value);
        EXPECT_THAT(controllers().journal("TmxDisconnectChannel"), IsEmpty());
    }
    // The traces were cleared in each round, so these lines belong to state 10 alone.
    EXPECT_THAT(lines(), Contains("KDXLMR01: ModemCommand() Error, modem is already busy, disconnecting"));
    setState(MODEM_IDLE);
}

TEST_F(RemoteModemCommand, ARefusedHangUpCanBeTriedAgain) {
    ASSERT_EQ(command("CONNECT"), 0);
    ASSERT_TRUE(settlesIn(MODEM_CONNECTED));
    // Makes a single disconnect call fail; the second DISCONNECT below then reaches a working
    // library.
    controllers().injectStatus("TmxDisconnectChannel", 4, 1);
    EXPECT_EQ(command("DISCONNECT"), 0);
    // After the refusal the state stays at MODEM_STOPPING and the connection is kept. The write
    // still returned 0, so the host learns of the failure only from these.
    EXPECT_EQ(state(), kdx::MODEM_STOPPING);
    EXPECT_TRUE(kdx::isConnected(host_->channel(2)));
    EXPECT_EQ(command("DISCONNECT"), 0);
    EXPECT_EQ(state(), MODEM_IDLE);
    EXPECT_FALSE(kdx::isConnected(host_->channel(2)));
}

// Of these tags only ACKFLAG answers 1. TIMESTAMP0012 is accepted without a further line, and none
// of them moves the modem state.
TEST_F(RemoteModemCommand, TheOtherTagsAnswerWithoutAction) {
    struct Case {
        std::string word;
        std::int32_t result;
        std::vector<std::string> after; // lines after "Parsing modem command"
    };
    const std::vector<Case> cases = {
        {"TIMESTAMP0012", 0, {}},
        {"CALLREASON", 0, {"KDXLMR01: ModemCommand() Tag '002MCALLREASON' should not be written"}},
        {"STATUS", 0, {"KDXLMR01: ModemCommand() Tag '002MSTATUS' should not be written"}},
        {"ACKFLAG", 1, {"KDXLMR01: ModemCommand() Tag '002MACKFLAG' should not be written"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        clearTraces();
        EXPECT_EQ(command(c.word), c.result);
        std::vector<std::string> expected{"KDXLMR01: ModemCommand() Parsing modem command"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(lines(), expected);
        EXPECT_EQ(state(), MODEM_IDLE);
    }
    // A sub-letter the parser never gives.
    HostTag odd = tag("002MSTATUS", 0);
    // The kind holds two characters, the main letter in the low byte and the sub-letter in the
    // next. Only the kind is changed, so the log still names the tag 002MSTATUS.
    odd.tag.kind = 'M' + 'Q' * 256;
    Values values;
    clearTraces();
    EXPECT_EQ(write(odd, values), 1);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: ModemCommand() Parsing modem command",
                                     "KDXLMR01: ModemCommand() Tag '002MSTATUS' Invalid modem tag"));
}

TEST_F(RemoteModemCommand, SimultaneousConnectWritesDialOnce) {
    // Keeps the first dial under way long enough for the other write to find the modem busy.
    ASSERT_EQ(controllers().setDelay("TmxConnectChannel", 50), TMXSIM_OK);
    const HostTag connect = tag("002MCONNECT", 0);
    const HostTag sample = tag("002MSAMPLE", 0);
    std::atomic<int> ready{0};
    auto writer = [&](const HostTag &which) {
        // Each writer reports in and then spins until both are there, so the two writes start as
        // close together as possible.
        ++ready;
        while (ready < 2) std::this_thread::yield();
        Values values;
        write(which, values);
    };
    // std::thread copies its arguments; cref passes the tags by reference, and they outlive both
    // threads because of the joins below.
    std::thread first(writer, std::cref(connect));
    std::thread second(writer, std::cref(sample));
    first.join();
    second.join();
    // Either writer may win: CONNECT ends in MODEM_CONNECTED, SAMPLE in MODEM_SAMPLING. Both are
    // accepted, as only the number of dials is fixed.
    ASSERT_TRUE(tvxsim::waitUntil([&] {
        const std::uint16_t now = state();
        return (now == MODEM_CONNECTED || now == MODEM_SAMPLING) && host_->context()->runningProcedures == 0;
    }));
    EXPECT_EQ(dials(), 1u);
    controllers().setDelay("TmxConnectChannel", 0);
}

} // namespace
} // namespace kdxtest
