// Reference characters that differ only in case. The configurator hands out its 60 references
// in set order, so a file of 36 channels gives channel 010 'a' and channel 035 'A': each tag must
// reach the controller of the channel whose reference it names exactly, and the other case
// serves only when no channel has the exact one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/data_path_fixture.h"

namespace kdxtest {
namespace {

constexpr char kReferenceSet[] = "0123456789abcdefghijklmnopqrstuwxyzABCDEFGHIJKLMNOPQRSTUWXYZ";

// Channel n is station 100 + n; only the channels with 'a' and 'A' have a controller.
constexpr char kCasePlant[] = "[Controller.Eleventh]\nPort=TMX_COM\nDevice=1\nStation=110\n"
                              "[Controller.ThirtySixth]\nPort=TMX_COM\nDevice=1\nStation=135\n";

// Channels 000 to count - 1, each section with every key in the order the configurator saves.
std::string configuratorChannels(int count) {
    std::string text;
    for (int channel = 0; channel < count; ++channel) {
        char section[1024];
        std::snprintf(section, sizeof section,
                      "[Ch%03d]\r\n****************************************=\r\nComment=Line %d\r\nRef=%c\r\n"
                      "Port=TMX_COM\r\nDevice=1\r\nPguMode=0\r\nOlanMode=TMX_DATA\r\nProtocol=TMX_OLAN\r\n"
                      "BaudRate=19200\r\nTsDelay=0\r\nTnDelay=1\r\nTimeout=200\r\nBreakLen=4\r\nUartFifoLen=0\r\n"
                      "DontClose=0\r\nChannel=Olan\r\nSection=\r\nModeToTry=TMX_MODEDATA\r\nCpu=0\r\n"
                      "OlanStation=%d\r\nFdlStation=1\r\nAutoStation=0\r\nRetry=3\r\nDeviceName=\r\nUseModem=0\r\n"
                      "AutoAnswer=0\r\nPhoneNumber=\r\nCountryCode=0\r\nAreaCode=0\r\nLocation=\r\nUseDialing=0\r\n"
                      "DialRetry=0\r\nDovo=0\r\nIpAddress=0.0.0.0\r\nTcpPort=5050\r\nModemSample=IN_MONITOR\r\n"
                      "ModemClockSync=NEVER\r\nModemIncomingCallSample=NO\r\nSrcSap=12\r\nDstSap=10\r\nBDstSap=11\r\n",
                      channel, channel, kReferenceSet[channel], 100 + channel);
        text += section;
    }
    return text;
}

class DataReferenceCase : public DataPathTest {
protected:
    void SetUp() override {
        DataPathTest::SetUp();
        loadPlant(kCasePlant);
        ASSERT_EQ(controllers().writeValues("Eleventh", 'R', 100, {1010, 1011}), TMXSIM_OK);
        ASSERT_EQ(controllers().writeValues("ThirtySixth", 'R', 100, {3535, 3536}), TMXSIM_OK);
    }
    // The controller the one TmxRdRTC or TmxWrRTC since the last clear went to.
    std::string controllerOf(const char *function) const {
        const auto calls = controllers().journal(function);
        return calls.size() == 1 ? calls[0].controller : "(" + std::to_string(calls.size()) + " calls)";
    }
};

TEST_F(DataReferenceCase, EachCaseReadsAndWritesItsOwnChannel) {
    HostDriver &host = start(5, "ADDRESS=CHAR\r\n", configuratorChannels(36));
    ASSERT_EQ(host.channel(10).referenceChar, 'a');
    ASSERT_EQ(host.channel(35).referenceChar, 'A');

    const HostTag upper = tag("AR0100", KDX_TYPE_SIGNED32, &host);
    EXPECT_EQ(upper.tag.channel, 35);
    const HostTag lower = tag("aR0100", KDX_TYPE_SIGNED32, &host);
    EXPECT_EQ(lower.tag.channel, 10);

    Values values;
    clearTraces();
    ASSERT_EQ(read(upper, values, 1, &host), 0);
    EXPECT_EQ(values.i32(0), 3535);
    EXPECT_EQ(controllerOf("TmxRdRTC"), "ThirtySixth");
    EXPECT_THAT(logTextsOf(5), ::testing::ElementsAre("KDXLMR05: DoBlockRead() Connecting channel 35"));
    clearTraces();
    ASSERT_EQ(read(lower, values, 1, &host), 0);
    EXPECT_EQ(values.i32(0), 1010);
    EXPECT_EQ(controllerOf("TmxRdRTC"), "Eleventh");

    clearTraces();
    values.setI32(0, 77);
    ASSERT_EQ(write(tag("AR0101", KDX_TYPE_SIGNED32, &host), values, 1, &host), 0);
    EXPECT_EQ(controllerOf("TmxWrRTC"), "ThirtySixth");
    EXPECT_EQ(controllers().readValues("ThirtySixth", 'R', 101, 1), std::vector<std::int32_t>{77});
    EXPECT_EQ(controllers().readValues("Eleventh", 'R', 101, 1), std::vector<std::int32_t>{1011});
}

TEST_F(DataReferenceCase, TheOtherCaseServesWhenNoChannelHasTheExactOne) {
    // Channels 000 to 034: 'a' is defined, 'A' is not.
    HostDriver &host = start(6, "ADDRESS=CHAR\r\n", configuratorChannels(35));
    const HostTag upper = tag("AR0100", KDX_TYPE_SIGNED32, &host);
    EXPECT_EQ(upper.tag.channel, 10);
    Values values;
    clearTraces();
    ASSERT_EQ(read(upper, values, 1, &host), 0);
    EXPECT_EQ(values.i32(0), 1010);
    EXPECT_EQ(controllerOf("TmxRdRTC"), "Eleventh");
}

} // namespace
} // namespace kdxtest
