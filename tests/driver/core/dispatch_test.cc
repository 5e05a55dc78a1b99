// The export's command dispatch and the commands that need no started instance.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "driver/core/driver_object.h"
#include "tests/support/plugin_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using DriverCoreDispatch = PluginTest;

// Sends command codes to the driver's export, through a host's driver object or directly with
// kdxMain(), and checks the answer together with the log. An answer of 0 means that the command
// was handled, 1 that it was refused or has no handler. Most of these commands work on a driver
// that was never started; the warm start test also cold-starts two drivers to show when a channel
// is reported.
TEST_F(DriverCoreDispatch, CodesWithoutAHandlerAnswerOneAndLogNothing) {
    HostDriver &host = driver(1);
    for (std::uint32_t code : {0u, 8u, 9u, 17u, 18u, 255u, 0x10001u, 0xFFFFFFFFu}) {
        EXPECT_EQ(host.send(code), 1) << code;
    }
    EXPECT_THAT(logTexts(), IsEmpty());
}

TEST_F(DriverCoreDispatch, RequestsWithoutDriverObjectOrRequestAreRefused) {
    // Each missing part is refused on its own: the driver object, the whole request, and the data
    // of a cold start. None of them may log.
    EXPECT_EQ(kdxMain(KDX_END, nullptr, 3, nullptr), 1);
    EXPECT_EQ(kdxMain(KDX_COLD_START, nullptr, 3, nullptr), 1);
    EXPECT_EQ(Plugin::instance().entry()(nullptr), 1);
    // A cold start without its data.
    HostDriver &host = driver(3);
    EXPECT_EQ(host.send(KDX_COLD_START, nullptr), 1);
    EXPECT_THAT(logTexts(), IsEmpty());
}

TEST_F(DriverCoreDispatch, GetKdxInfoFillsTheRecordButItsTwoReservedWords) {
    KdxInfo info;
    // The fill pattern makes a field that was left unwritten differ from its expected value. The
    // reserved words get two distinct values, so clearing or swapping them would show.
    std::memset(&info, 0x77, sizeof info);
    info.reserved[0] = 0x11111111u;
    info.reserved[1] = 0x22222222u;
    EXPECT_EQ(kdxMain(KDX_GET_INFO, nullptr, 0, &info), 0); // no driver object needed
    EXPECT_EQ(info.id, 82u);
    ASSERT_NE(info.vendorText, nullptr);
    EXPECT_GT(std::strlen(info.vendorText), 0u);
    ASSERT_NE(info.installText, nullptr);
    EXPECT_STREQ(info.installText, "Installing Kelo-Marten KDXWNLMR Driver... ");
    EXPECT_EQ(info.driverObjectSize, sizeof(CTvxDrv));
#if UINTPTR_MAX == 0xFFFFFFFFu
    // The fixed size holds for 32-bit builds alone, since the object's size varies with the
    // pointer width.
    EXPECT_EQ(info.driverObjectSize, 300u);
#endif
    EXPECT_EQ(info.version, 2u);
    EXPECT_EQ(info.capabilities, 35u);
    EXPECT_EQ(info.reserved[0], 0x11111111u);
    EXPECT_EQ(info.reserved[1], 0x22222222u);
    // Without a driver object the prefix carries no driver number.
    EXPECT_THAT(logTexts(), ElementsAre("KDXLMR: Calling GetKdxInfo()"));
}

TEST_F(DriverCoreDispatch, CommunicationCloseAndReopenOnlyLog) {
    HostDriver &host = driver(12);
    EXPECT_EQ(host.send(KDX_CLOSE_COM), 0);
    EXPECT_EQ(host.send(KDX_REOPEN_COM), 0);
    // This command is answered with 0 but adds no line, so the exact list below has two entries.
    EXPECT_EQ(host.send(KDX_COMMAND_15), 0);
    EXPECT_THAT(tvxsim::logEntries(), ElementsAre(tvxsim::LogLine{32, "KDXLMR12: Called CloseCom()"},
                                                  tvxsim::LogLine{32, "KDXLMR12: Called ReOpenCom()"}));
}

TEST_F(DriverCoreDispatch, WarmStartLogsOnlyForAChannelOfAStartedInstance) {
    HostDriver &idle = driver(13);
    EXPECT_EQ(idle.warmStart(1), 0); // never started: the object holds garbage
    ASSERT_EQ(idle.coldStart(0), 0);
    EXPECT_EQ(idle.warmStart(1), 0); // no context without communication

    writeConfiguration(14, "", "[Ch001]\nOlanStation=7\n[Ch002]\nComment=none\n");
    HostDriver &host = driver(14);
    ASSERT_EQ(host.coldStart(1), 0);
    // The log is cleared only after this wait, so that lines from starting up stay out of the
    // exact list below.
    ASSERT_TRUE(waitForShutdownThread(host));
    tvxsim::clearLog();
    EXPECT_EQ(host.warmStart(-1), 0);
    EXPECT_EQ(host.warmStart(1), 0);
    EXPECT_EQ(host.warmStart(2), 0);
    EXPECT_EQ(host.warmStart(9), 0); // a channel without section still has a record
    EXPECT_EQ(host.warmStart(256), 0);
    EXPECT_EQ(host.warmStart(-2), 0);
    // 0x10003 is taken as peripheral 3. By the same rule -1 and -2 become 65535 and 65534, which
    // are no channels and log nothing, like 256.
    EXPECT_EQ(host.warmStart(0x10003), 0); // the low 16 bits name the peripheral
    EXPECT_EQ(host.send(KDX_WARM_START, nullptr), 0);
    // Channel 2 has a section without a station and shows the default 1; channels 9 and 3 have no
    // section, so their records still hold 0.
    EXPECT_THAT(logTextsOf(14), ElementsAre("KDXLMR14: WarmStart() Re-Initializing Peripheral 1, station 7",
                                            "KDXLMR14: WarmStart() Re-Initializing Peripheral 2, station 1",
                                            "KDXLMR14: WarmStart() Re-Initializing Peripheral 9, station 0",
                                            "KDXLMR14: WarmStart() Re-Initializing Peripheral 3, station 0"));
}

} // namespace
} // namespace kdxtest
