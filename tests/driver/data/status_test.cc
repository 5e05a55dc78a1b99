// Communication statuses as the host sees them through block reads: the error class of each
// code, its lines, and the hang-up of a modem channel on a recovery error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/data_path_fixture.h"
#include "tmx.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAreArray;

// Injects library statuses into the simulated controllers and checks what a block read makes of
// them: its return value, its log lines and the state of the modem channel. One table of statuses
// drives both a connected serial channel and a modem channel that is not connected. The other
// tests dial channel 2 through the library first, then let a read succeed or fail on the live
// connection. Injection comes after the dial and before the read, and traces are cleared in
// between so that only the read's own lines and calls are compared.
struct StatusCase {
    std::int32_t status;
    // What the read returns to the host: 0 for success, 1 for a temporary error, 2 for an error
    // that calls for recovery.
    std::int32_t result;
    const char *text; // the library's text of the status
    bool defaultLine; // classified by default, with its line
    // Adds lines only on a modem channel. On a serial channel the same status still returns 2, but
    // nothing is hung up.
    bool recovery;
};

// Statuses 1 and 2 both return 1, yet only 2 falls into the default branch and logs it. 72 and -1
// have no text of their own and cover the library's fallback, which puts the number into the
// message.
const StatusCase kCases[] = {
    {0, 0, "", false, false},
    {1, 1, "NAK response.", false, false},
    {2, 1, "Parity/framing/overrun.", true, false},
    {6, 2, "No response.", false, true},
    {7, 1, "No response after restart", true, false},
    {35, 2, "Port not open.", false, true},
    {71, 1, "Cannot Activate SAP", true, false},
    {72, 1, "Unknown error #72.", true, false},
    {-1, 1, "Unknown error #-1.", true, false},
};

class DataPathStatus : public DataPathTest {
protected:
    // What a read of `address` on a channel of that station logs for the status.
    static std::vector<std::string> expectedLines(const StatusCase &row, const std::string &address, unsigned station,
                                                  bool modem) {
        // Lines are built in the order the driver writes them, since the comparison is ordered.
        // Status 7 at station 1 gives three: the failed read, the default line with OlanStation=1,
        // and the block read with rc: 1. Status 6 gives two on a serial channel and five on a
        // modem channel.
        std::vector<std::string> lines;
        if (row.status == 0) return lines;
        lines.push_back("KDXLMR01: ReadRTCData() Failed. Tag '" + address + "' Retry 1 TMX Error: " + row.text);
        if (row.defaultLine) {
            lines.push_back("KDXLMR01: HandleTmxStatus(): iStatus==default, OlanStation=" + std::to_string(station) +
                            ", return=TEMP_ERROR");
        }
        if (row.recovery && modem) {
            lines.push_back(std::string("KDXLMR01: HandleTmxStatus(): ") + row.text + ", closing modem to station " +
                            std::to_string(station));
            // The channel is not connected: the hang-up finds nothing to do.
            lines.push_back("KDXLMR01: DisonnectThreadAfterError() Started");
            lines.push_back("KDXLMR01: DisonnectThreadAfterError() Ended");
        }
        lines.push_back("KDXLMR01: DoBlockRead() failed Tag '" + address + "' rc: " + std::to_string(row.result));
        return lines;
    }

    void expectStatuses(const HostTag &register_, unsigned station, bool modem) {
        for (const StatusCase &row : kCases) {
            if (modem && row.status == 0) {
                continue; // an unconnected modem channel has no handle that could succeed
            }
            SCOPED_TRACE(row.status);
            // Each row starts with empty traces, so neither lines nor journal entries of the row
            // before can satisfy or spoil this one.
            clearTraces();
            if (row.status != 0) {
                ASSERT_EQ(controllers().injectStatus("TmxRdRTC", row.status), TMXSIM_OK);
            }
            Values values;
            EXPECT_EQ(read(register_, values), row.result);
            EXPECT_THAT(lines(), ElementsAreArray(expectedLines(row, register_.address, station, modem)));
            // Holds for both callers: a serial channel has no modem to hang up, and on the
            // unconnected modem channel the hang-up ends before it reaches the library.
            EXPECT_EQ(controllers().journal("TmxDisconnectChannel").size(), 0u);
        }
    }

    // Dials channel 2 as the connect procedure does and leaves it in `state`.
    void dialChannelTwo(std::uint16_t state) {
        // The library is called directly, but with the channel record's own handle and setup, so
        // the driver later reads and hangs up on the connection made here.
        platform::LibraryHandle library = platform::loadLibrary(binDir() + "/VektDll.Dll");
        auto connect = platform::findFunction<TmxConnectChannelFunction>(library, "TmxConnectChannel");
        ASSERT_NE(connect, nullptr);
        kdx::ChannelRecord &channel = host_->channel(2);
        const std::int32_t status = connect(&channel.channelHandle, &channel.setup, TMX_CONNECT_MODEM_DIAL, 0);
        // Released before the status is checked, so a failed dial does not keep this reference to
        // the library.
        platform::freeLibrary(library);
        ASSERT_EQ(status, TMX_OK);
        // The record is marked only after the dial succeeded. Handle, connected flag and modem
        // state together make the driver treat the channel as connected.
        kdx::connectedFlag(channel).store(1);
        kdx::modemStateOf(channel).store(state);
        clearTraces();
    }
};

TEST_F(DataPathStatus, ClassesOnASerialChannel) {
    // Connected beforehand because the first read on an unconnected serial channel logs a
    // connecting line, which the expected lines do not contain.
    connectChannelOne();
    expectStatuses(tag("001R0100", KDX_TYPE_SIGNED32), 1, false);
}

TEST_F(DataPathStatus, ClassesOnAModemChannelThatIsNotConnected) {
    expectStatuses(tag("002R0100", KDX_TYPE_SIGNED32), 2, true);
    // Even the two recovery statuses, 6 and 35, leave an idle modem idle.
    EXPECT_EQ(kdx::modemStateOf(host_->channel(2)).load(), kdx::MODEM_IDLE);
}

TEST_F(DataPathStatus, RecoveryErrorHangsAConnectedModemUpBeforeTheReadReturns) {
    // Gates of this driver and of driver 2 on the modem channel; modem, time-stamp and status
    // gates are never switched.
    const std::uint32_t level = tvxsim::defineGate("Level", 1, 0, "002R0100", 4);
    const std::uint32_t flag = tvxsim::defineGate("Flag", 1, 0, "002f0001", 6);
    // Same address as Level, so only the driver index keeps it out.
    const std::uint32_t other = tvxsim::defineGate("OtherDriver", 1, 1, "002R0100", 4);
    const std::uint32_t serial = tvxsim::defineGate("Serial", 1, 0, "001R0100", 4);
    const std::uint32_t status = tvxsim::defineGate("Status", 1, 0, "002MSTATUS", 0);
    const std::uint32_t stamps = tvxsim::defineGate("Stamps", 1, 0, "002XR0010", 4);
    const std::uint32_t cpu = tvxsim::defineGate("Cpu", 1, 0, "002S0001", 0);
    const HostTag register_ = tag("002R0100", KDX_TYPE_SIGNED32);
    // With the channel in the sampling state, the hang-up has to switch the gates off before it
    // disconnects.
    dialChannelTwo(kdx::MODEM_SAMPLING);

    ASSERT_EQ(controllers().injectStatus("TmxRdRTC", TMX_NORESP), TMXSIM_OK);
    Values values;
    EXPECT_EQ(read(register_, values), 2);
    // The order is the point: the failed block read is logged last, after the hang-up has reported
    // its end, so the host gets its result only once the line is free.
    EXPECT_THAT(lines(), ElementsAreArray(std::vector<std::string>{
                             "KDXLMR01: ReadRTCData() Failed. Tag '002R0100' Retry 1 TMX Error: No response.",
                             "KDXLMR01: HandleTmxStatus(): No response., closing modem to station 2",
                             "KDXLMR01: DisonnectThreadAfterError() Started",
                             "KDXLMR01: DisableSampling() disable sampling of gates",
                             "KDXLMR01: DisonnectThreadAfterError() Disonnecting...",
                             "KDXLMR01: DisonnectThreadAfterError() Disonnected [OK]",
                             "KDXLMR01: DoBlockRead() failed Tag '002R0100' rc: 2",
                         }));
    EXPECT_TRUE(tvxsim::logHas(64, "KDXLMR01: DisableSampling() disable sampling of gates"));
    kdx::ChannelRecord &channel = host_->channel(2);
    EXPECT_EQ(kdx::modemStateOf(channel).load(), kdx::MODEM_IDLE);
    EXPECT_FALSE(kdx::isConnected(channel));
    // The flags above are the driver's view. This is the controller's side: no handle is left open
    // there.
    EXPECT_EQ(controllers().connection("Remote").handles, 0);

    EXPECT_EQ(tvxsim::gateFlag(level), 16u);
    EXPECT_EQ(tvxsim::gateFlag(flag), 16u);
    for (std::uint32_t untouched : {other, serial, status, stamps, cpu}) {
        EXPECT_EQ(tvxsim::gateFlag(untouched), 0u) << untouched;
    }
}

TEST_F(DataPathStatus, RecoveryHangUpGivesTheLineUpEvenWhenTheLibraryRefuses) {
    const HostTag register_ = tag("002R0100", KDX_TYPE_SIGNED32);
    dialChannelTwo(kdx::MODEM_CONNECTED);
    ASSERT_EQ(controllers().injectStatus("TmxRdRTC", TMX_NOTOPEN), TMXSIM_OK);
    // Two injections for two calls: the first fails the read and starts the hang-up, the second
    // makes the library refuse the disconnect inside it. The driver logs the refusal and still
    // resets the channel to idle.
    ASSERT_EQ(controllers().injectStatus("TmxDisconnectChannel", TMX_NORESP), TMXSIM_OK);
    Values values;
    EXPECT_EQ(read(register_, values), 2);
    EXPECT_TRUE(tvxsim::logHasSequence({"KDXLMR01: DisonnectThreadAfterError() Disonnecting...",
                                        "KDXLMR01: DisconnectChannel() 2 Failed. TMX Error: No response.",
                                        "KDXLMR01: DisonnectThreadAfterError() Disonnected [OK]"}));
    EXPECT_EQ(kdx::modemStateOf(host_->channel(2)).load(), kdx::MODEM_IDLE);
    EXPECT_FALSE(kdx::isConnected(host_->channel(2)));
    // The next read meets an unconnected modem channel and does not dial.
    clearTraces();
    // The result does not matter here, only that no connect call reaches the library.
    read(register_, values);
    EXPECT_TRUE(controllers().journal("TmxConnectChannel").empty());
}

TEST_F(DataPathStatus, EndWaitsForAHangUpUnderWay) {
    const HostTag register_ = tag("002R0100", KDX_TYPE_SIGNED32);
    dialChannelTwo(kdx::MODEM_CONNECTED);
    ASSERT_EQ(controllers().injectStatus("TmxRdRTC", TMX_NORESP), TMXSIM_OK);
    ASSERT_EQ(controllers().setDelay("TmxDisconnectChannel", 300), TMXSIM_OK);
    // No read in this file is expected to return -1, so the value cannot be mistaken for a real
    // result.
    std::int32_t result = -1;
    std::thread reader([&] {
        Values values;
        result = read(register_, values);
    });
    // The end comes while the hang-up waits for the library; its own hang-ups would not wait.
    ASSERT_TRUE(tvxsim::waitForLogLine("KDXLMR01: DisonnectThreadAfterError() Disonnecting..."));
    controllers().setDelay("TmxDisconnectChannel", 0);
    EXPECT_EQ(host_->end(), 0);
    // The reader writes result through a reference, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(result, 2);
    // The sequence proves the overlap and the wait: EndKdx() is called before the hang-up reports
    // its end, and the driver is unloaded only after it.
    EXPECT_TRUE(tvxsim::logHasSequence(
        {"KDXLMR01: Calling EndKdx()", "KDXLMR01: DisonnectThreadAfterError() Disonnected [OK]",
         "KDXLMR01: Shutdown() Unload Vekt Driver", "KDXLMR01: EndKdx() comleted successfully"}));
}

TEST_F(DataPathStatus, ConnectedModemChannelReadsWithoutAnyLine) {
    ASSERT_EQ(controllers().writeValues("Remote", 'R', 100, {4711}), TMXSIM_OK);
    const HostTag register_ = tag("002R0100", KDX_TYPE_SIGNED32);
    dialChannelTwo(kdx::MODEM_CONNECTED);
    Values values;
    EXPECT_EQ(read(register_, values), 0);
    EXPECT_EQ(values.i32(0), 4711);
    EXPECT_TRUE(lines().empty());
    // A successful read leaves the connection as it was, so the state set by the dial must still
    // stand.
    EXPECT_EQ(kdx::modemStateOf(host_->channel(2)).load(), kdx::MODEM_CONNECTED);
}

} // namespace
} // namespace kdxtest
