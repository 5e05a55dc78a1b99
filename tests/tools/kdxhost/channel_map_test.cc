/*
 * Checks how a configuration file becomes a channel map and how an address finds its channel in
 * it. Each test writes a file into the fixture's directory, reads it with readChannelMap and
 * queries the result. Normally the first three digits of an address are the channel; with
 * ADDRESS=CHAR its first character is looked up among the Ref values.
 */
#include "tools/kdxhost/channel_map.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace kdxhost {
namespace {

class ChannelMapTest : public testing::Test {
protected:
    std::string write(const std::string &text) { return directory_.write("KDXLMR01.INT", text); }

    kdxtest::TempDir directory_{"kdxhost-channels-"};
};

TEST_F(ChannelMapTest, ThreeDigitChannelsAndModems) {
    // A UseModem value with a leading blank and trailing letters still counts by its number, here
    // 2; 0 and a word without digits mean no modem.
    const ChannelMap map = readChannelMap(write("[General]\r\n"
                                                "[Ch001]\r\nPort=TMX_COM\r\n"
                                                "[Ch009]\r\nUseModem= 2abc\r\n"
                                                "[Ch010]\r\nUseModem=0\r\n"
                                                "[Ch011]\r\nUseModem=FAIL\r\n"
                                                "[Ch012]\r\n"
                                                "[Ch256]\r\nUseModem=1\r\n"));
    EXPECT_TRUE(map.fileFound);
    EXPECT_FALSE(map.referenceMode);
    EXPECT_TRUE(map.defined[1]);
    EXPECT_TRUE(map.isModemChannel(9));
    EXPECT_FALSE(map.isModemChannel(10));
    EXPECT_FALSE(map.isModemChannel(11));
    EXPECT_FALSE(map.defined[12]); // a section without keys does not count
    EXPECT_EQ(map.channelOf("009R0010"), 9);
    // The file has no [Ch255], yet the address resolves, while 256 is refused although [Ch256] is
    // there: the range decides, not the sections.
    EXPECT_EQ(map.channelOf("255R0010"), 255);
    EXPECT_EQ(map.channelOf("256R0010"), std::nullopt);
    EXPECT_EQ(map.channelOf("9R0010"), std::nullopt);
    EXPECT_EQ(map.channelOf("09"), std::nullopt);
    EXPECT_FALSE(map.isModemChannel(256));
    EXPECT_FALSE(map.isModemChannel(-1));
}

TEST_F(ChannelMapTest, ReferenceCharactersFindTheExactCaseFirstThenTheOther) {
    // Only the first character of Ref counts, so Kx makes channel 4 answer to K.
    const ChannelMap map = readChannelMap(write("[General]\nADDRESS=CHAR\n"
                                                "[Ch003]\nRef=b\nUseModem=1\n"
                                                "[Ch002]\nRef=B\n"
                                                "[Ch004]\nRef=Kx\n"));
    EXPECT_TRUE(map.referenceMode);
    EXPECT_EQ(map.channelOf("BR0001"), 2);
    EXPECT_EQ(map.channelOf("bR0001"), 3); // a lower channel with the other case does not win
    EXPECT_EQ(map.channelOf("kR0001"), 4); // no exact 'k': the other case serves
    EXPECT_EQ(map.channelOf("KR0001"), 4);
    EXPECT_EQ(map.channelOf("ZR0001"), std::nullopt);
    EXPECT_EQ(map.channelOf(""), std::nullopt);
    EXPECT_TRUE(map.isModemChannel(3));
}

TEST_F(ChannelMapTest, LowerCaseCharIsNotReferenceModeAndAMissingFileIsEmpty) {
    EXPECT_FALSE(readChannelMap(write("[General]\nADDRESS=char\n[Ch001]\nRef=A\n")).referenceMode);
    const ChannelMap missing = readChannelMap(directory_.file("KDXLMR02.INT"));
    EXPECT_FALSE(missing.fileFound);
    // Three-digit channels come from the address alone, so they resolve even without a file.
    EXPECT_EQ(missing.channelOf("001R0001"), 1);
    EXPECT_FALSE(missing.isModemChannel(1));
    EXPECT_EQ(configurationFileName(7), "KDXLMR07.INT");
}

} // namespace
} // namespace kdxhost
