// The configuration file as a cold start reads it: what lands in the driver object and the
// context, and what is logged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "schema/config_schema.h"
#include "tests/support/plugin_fixture.h"

namespace kdxtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Writes a small configuration file for a driver number, cold-starts that driver on it and
// compares three results: the fields of the channel records, the options in the driver object and
// context, and the exact log lines. Tests go through start() when the instance must come up, and
// write the file and call coldStart() themselves when it may or must fail. Since the cold start is
// what reads the file, the file has to be written before it. channelLines() then cuts one
// channel's part out of that driver's log, so the expected lists hold just the lines that the
// section's keys produced, in the order of the keys.
class DriverCoreConfiguration : public PluginTest {
protected:
    // Cold-starts driver `number` on a file with these channel sections; the instance must start.
    HostDriver &start(std::uint32_t number, const std::string &channels, const std::string &general = "") {
        // The file must be in place before coldStart(), which reads it. A failed start is reported
        // with EXPECT, since ASSERT cannot be used in a function that returns a value; the test
        // then goes on with the host as it is.
        writeConfiguration(number, general, channels);
        HostDriver &host = driver(number);
        EXPECT_EQ(host.coldStart(1), 0);
        return host;
    }
    // The lines of one channel's reading, without the frame around them.
    std::vector<std::string> channelLines(std::uint32_t number, int channel) {
        char begin[80], end[80];
        std::snprintf(begin, sizeof begin, "KDXLMR%02u: *** Initialing parameters for Channel %03d ***", number,
                      channel);
        std::snprintf(end, sizeof end, "KDXLMR%02u: *** Initialing parameters for Channel %03d completed ***", number,
                      channel);
        const auto lines = logTextsOf(number);
        auto first = std::find(lines.begin(), lines.end(), begin);
        auto last = std::find(lines.begin(), lines.end(), end);
        // A missing frame gives a placeholder line instead of an empty list, so a test that
        // expects no lines still fails when the channel was not read at all. The frame takes four
        // lines, two at the start and two at the end, hence a distance of at least 3 between first
        // and last.
        if (first == lines.end() || last == lines.end() || last - first < 3) return {"(no reading of that channel)"};
        return std::vector<std::string>(first + 2, last - 1);
    }
};

// Keys that a section leaves out take their defaults silently, so the two-key section of channel 1
// must not log "not found" any more than the full one.
TEST_F(DriverCoreConfiguration, ConfiguratorsFullSectionAndAMinimalOneNeedNoNotFoundLine) {
    const std::string full =
        "[Ch000]\n****************************************=\nComment=Full\nRef=f\nPort=TMX_SOCKET\nDevice=2\n"
        "PguMode=1\nOlanMode=TMX_BREAK\nProtocol=TMX_R410\nBaudRate=9600\nTsDelay=5\nTnDelay=6\nTimeout=700\n"
        "BreakLen=8\nUartFifoLen=16\nDontClose=1\nChannel=Olan2\nSection=S\nModeToTry=TMX_MODEBREAK\nCpu=2\n"
        "OlanStation=12\nFdlStation=13\nAutoStation=1\nRetry=4\nDeviceName=dev\nUseModem=1\nAutoAnswer=1\n"
        "PhoneNumber=555\nCountryCode=41\nAreaCode=44\nLocation=Home\nUseDialing=1\nDialRetry=2\nDovo=1\n"
        "IpAddress=192.168.0.7\nTcpPort=6000\nModemSample=ALWAYS\nModemClockSync=TIMESTAMP\n"
        "ModemIncomingCallSample=YES\nSrcSap=20\nDstSap=21\nBDstSap=22\n";
    HostDriver &host = start(30, full + "[Ch001]\nComment=Second\nRef=s\n");
    EXPECT_THAT(logMatching(30, "not found"), IsEmpty());

    const TmxChannelSetup &s0 = host.channel(0).setup;
    EXPECT_EQ(host.channel(0).defined, 1);
    EXPECT_EQ(host.channel(0).referenceChar, 'f');
    EXPECT_STREQ(host.channel(0).comment, "Full");
    EXPECT_EQ(s0.port, TMX_SOCKET);
    EXPECT_EQ(s0.device, 2);
    // Named choices are stored as numbers: TMX_BREAK gives 1 here, while the fallback TMX_DATA
    // gives 2 in UnacceptedValuesAreNamedAndFallBack. In the same way TMX_R410 gives protocol 0
    // and TMX_OLAN gives 1.
    EXPECT_EQ(s0.olanMode, 1);
    EXPECT_EQ(s0.protocol, 0);
    EXPECT_EQ(s0.baudRate, 9600);
    EXPECT_STREQ(s0.channel, "Olan2");
    EXPECT_EQ(s0.modeToTry, 2);
    EXPECT_EQ(s0.olanStation, 12);
    // The first part of the address goes to the highest byte: 192, 168, 0, 7 are C0, A8, 00, 07.
    EXPECT_EQ(s0.ipAddress, 0xC0A80007u);
    EXPECT_EQ(s0.tcpPort, 6000);
    EXPECT_EQ(s0.bDstSap, 22);
    EXPECT_EQ(host.channel(0).modemSample, 4);
    EXPECT_EQ(host.channel(0).modemClockSync, 2);
    EXPECT_EQ(host.channel(0).modemIncomingCallSample, 1);
    EXPECT_EQ(s0.openFlag, 0);
    EXPECT_EQ(s0.connected, 0);
    EXPECT_EQ(channelLines(30, 0).size(), 40u); // one line per key but the separator

    // Channel 1: the defaults, with its comment and reference.
    kdx::ChannelRecord expected;
    // The setups are compared byte by byte below, so padding and fields that setChannelDefaults()
    // might leave alone need a known value first.
    std::memset(&expected, 0, sizeof expected);
    kdx::config::setChannelDefaults(expected);
    EXPECT_EQ(std::memcmp(&host.channel(1).setup, &expected.setup, sizeof expected.setup), 0);
    EXPECT_EQ(host.channel(1).defined, 1);
    EXPECT_EQ(host.channel(1).referenceChar, 's');
    EXPECT_STREQ(host.channel(1).comment, "Second");
    // The modem settings lie outside setup, so the memcmp above does not cover them. Their
    // defaults are 8, 1 and 0, against 4, 2 and 1 for the values set on channel 0.
    EXPECT_EQ(host.channel(1).modemSample, 8);
    EXPECT_EQ(host.channel(1).modemClockSync, 1);
    EXPECT_EQ(host.channel(1).modemIncomingCallSample, 0);
    EXPECT_THAT(channelLines(30, 1), ElementsAre("KDXLMR30: Channel commented as: Second",
                                                 "KDXLMR30: 's' will be used as reference character for channel 001"));
}

// A section counts once it holds a key of whatever name, even the separator, and its number is
// below 256. Of the five sections here just Ch002 and ch005 pass.
TEST_F(DriverCoreConfiguration, SectionsDefineChannelsOnlyWithKeysAndBelow256) {
    HostDriver &host = start(31, "[Ch002]\n****************************************=\n"
                                 "[Ch003]\n"
                                 "[Ch256]\nComment=beyond\n[Ch999]\nComment=beyond\n"
                                 "[ch005]\nComment=lower-case section name\n");
    EXPECT_EQ(host.channel(2).defined, 1); // only the separator: all defaults
    EXPECT_EQ(host.channel(2).setup.baudRate, 19200);
    // Empty here also proves that the channel's frame was logged, because channelLines() would
    // otherwise return its placeholder.
    EXPECT_THAT(channelLines(31, 2), IsEmpty());
    EXPECT_EQ(host.channel(3).defined, 0); // no key at all: absent
    EXPECT_EQ(host.channel(256).defined, 0);
    EXPECT_EQ(host.channel(256).comment[0], '\0');
    EXPECT_EQ(host.channel(5).defined, 1); // section names compare without case
    // Searches the whole log rather than channelLines(): an absent channel must not even have the
    // frame lines.
    EXPECT_THAT(logMatching(31, "Channel 003"), IsEmpty());
    EXPECT_THAT(logMatching(31, "beyond"), IsEmpty());
    int defined = 0;
    // Sums the flags over the whole table, so a section landing in a wrong record would show:
    // channels 2 and 5 give 2.
    for (const auto &record : host.context()->channels) defined += record.defined;
    EXPECT_EQ(defined, 2);
}

// A value of FAIL is handled as if the key could not be read: the default stays (19200 for the
// baud rate), but unlike a key that is left out it is named in the log. Reading goes on with the
// next key, as Timeout between the two FAIL values shows.
TEST_F(DriverCoreConfiguration, FailValuesCountAsAbsentAndAreNamed) {
    HostDriver &host = start(32, "[Ch001]\nBaudRate=FAIL\nTimeout=300\nComment=FAIL\n");
    EXPECT_EQ(host.channel(1).setup.baudRate, 19200);
    EXPECT_EQ(host.channel(1).setup.timeout, 300);
    EXPECT_THAT(channelLines(32, 1), ElementsAre("KDXLMR32: Parameter 'BaudRate' not found in '.\\KDXLMR32.INT' file",
                                                 "KDXLMR32: Timeout is set to 300",
                                                 "KDXLMR32: Parameter 'Comment' not found in '.\\KDXLMR32.INT' file"));
}

// "baudrate" is not taken for BaudRate, so the default 19200 stays, and neither it nor "Colour"
// leaves a line in the log. Section names behave differently, as [ch005] shows above.
TEST_F(DriverCoreConfiguration, KeyNamesCompareWithCaseAndUnknownKeysAreSkipped) {
    HostDriver &host = start(33, "[Ch001]\nbaudrate=1200\nColour=blue\nTimeout=5\n");
    EXPECT_EQ(host.channel(1).setup.baudRate, 19200);
    EXPECT_THAT(channelLines(33, 1), ElementsAre("KDXLMR33: Timeout is set to 5"));
}

// Choices must be spelled in full and in the same case: DATA is refused where TMX_DATA is meant by
// the fallback. The expected lines are matched letter for letter, so their wording can only change
// together with the driver's messages.
TEST_F(DriverCoreConfiguration, UnacceptedValuesAreNamedAndFallBack) {
    HostDriver &host = start(34, "[Ch001]\nPort=TMX_SOCKET\nPort=TMX_NONE\nOlanMode=DATA\nProtocol=OLAN\n"
                                 "ModeToTry=4\nChannelType=SOCKET\nModemSample=always\nModemClockSync=timestamp\n"
                                 "ModemIncomingCallSample=yes\n"
                                 "[Ch002]\nPort=TMX_NONE\nChannelType=CHANNEL_SOCKET\nModemClockSync=TIMESTAMP\n");
    const auto &one = host.channel(1);
    // The second "Port" listing reads the first value again: the first match wins.
    EXPECT_EQ(one.setup.port, TMX_SOCKET);
    EXPECT_EQ(one.setup.olanMode, 2);
    EXPECT_EQ(one.setup.protocol, 1);
    EXPECT_EQ(one.setup.modeToTry, 1);
    EXPECT_EQ(one.setup.channelType, 2);
    // The lower-case words are not recognised and give the defaults 8, 1 and 0. These three keys
    // have no "invalid" message: the log just names the setting that results, such as IN_MONITOR
    // for "always".
    EXPECT_EQ(one.modemSample, 8);
    EXPECT_EQ(one.modemClockSync, 1);
    EXPECT_EQ(one.modemIncomingCallSample, 0);
    EXPECT_THAT(channelLines(34, 1),
                ElementsAre("KDXLMR34: Channel is set up for TCP/IP (Socket) communication",
                            "KDXLMR34: Channel is set up for TCP/IP (Socket) communication",
                            "KDXLMR34: INVALID OLAN mode setting (DATA) TMX_DATA will be used",
                            "KDXLMR34: INVALID Prototol setting (OLAN). TMX_OLAN will be used",
                            "KDXLMR34: Invalid MODE TO TRY setting (4) TMX_MODEDATA will be used",
                            "KDXLMR34: Invalid chanel type is set (SOCKET); CHANNEL_OLAN will be used",
                            "KDXLMR34: ModemSample is set to IN_MONITOR", "KDXLMR34: ModemClockSync is set to NEVER",
                            "KDXLMR34: ModemIncomingCallSample is set to NO"));
    // Channel 2 covers what channel 1 cannot: TMX_NONE as the first Port value, which falls back
    // to serial, and accepted spellings of ChannelType and ModemClockSync.
    const auto &two = host.channel(2);
    EXPECT_EQ(two.setup.port, TMX_COM);
    EXPECT_EQ(two.setup.channelType, 6);
    EXPECT_EQ(two.modemClockSync, 2);
    EXPECT_THAT(channelLines(34, 2),
                ElementsAre("KDXLMR34: Invalid communication settings (TMX_NONE) Serial comms wil be used",
                            "KDXLMR34: Chanel type is set to CHANNEL_SOCKET",
                            "KDXLMR34: ModemClockSync is set to TIMESTAMP"));
}

TEST_F(DriverCoreConfiguration, IpAddressRulesForBothKeyNames) {
    // The two names are one key to the file's reader (names compare without case), so a
    // section holds one of them.
    HostDriver &host = start(35, "[Ch001]\nIpAddress=10.0.0.1\n[Ch004]\nIpAddress=10.0.0.300\n"
                                 "[Ch002]\nIPAddress=172.16.5.4\n[Ch003]\nIpAddress=1.2.3\n");
    EXPECT_EQ(host.channel(1).setup.ipAddress, 0x0A000001u);
    EXPECT_EQ(host.channel(2).setup.ipAddress, 0xAC100504u);
    EXPECT_EQ(host.channel(3).setup.ipAddress, 0u);
    EXPECT_EQ(host.channel(4).setup.ipAddress, 0u);
    EXPECT_THAT(channelLines(35, 1), ElementsAre("KDXLMR35: IpAddress is set to 10.0.0.1"));
    EXPECT_THAT(channelLines(35, 4), ElementsAre("KDXLMR35: Invalid IP address '10.0.0.300' entered"));
    EXPECT_THAT(channelLines(35, 2), ElementsAre("KDXLMR35: IpAddress is set to 172.16.5.4"));
    EXPECT_THAT(channelLines(35, 3), ElementsAre("KDXLMR35: Invalid IP address '1.2.3' entered"));
}

// OlanStation and Station write the same field, in file order, so 5 then 9 leaves 9 and the
// reverse leaves 5. Both are logged under the name OlanStation.
TEST_F(DriverCoreConfiguration, TheLaterOfTheTwoStationKeysWins) {
    HostDriver &host = start(36, "[Ch001]\nOlanStation=5\nStation=9\n[Ch002]\nStation=9\nOlanStation=5\n"
                                 "[Ch003]\nStation=70000\n");
    EXPECT_EQ(host.channel(1).setup.olanStation, 9);
    EXPECT_EQ(host.channel(2).setup.olanStation, 5);
    // The field keeps the low 16 bits, so 70000 is stored as 4464 without being refused.
    EXPECT_EQ(host.channel(3).setup.olanStation, 70000 - 65536);
    EXPECT_THAT(channelLines(36, 1),
                ElementsAre("KDXLMR36: OlanStation number is set to 5", "KDXLMR36: OlanStation number is set to 9"));
}

TEST_F(DriverCoreConfiguration, NumbersAndTextsKeepToTheirFields) {
    const std::string longName(120, 'n');
    const std::string longComment(299, 'c');
    HostDriver &host = start(37, "[Ch001]\nTcpPort=70000\nDevice=-2\nBaudRate=12abc\nCpu=x\nChannel=" + longName +
                                     "\nComment=" + longComment + "\n");
    const auto &one = host.channel(1);
    // Numbers are read up to the first character that does not fit: "12abc" gives 12 and "x" gives
    // 0. A port above 65535 wraps, so 70000 becomes 4464, while the log further down still names
    // 70000.
    EXPECT_EQ(one.setup.tcpPort, 70000 - 65536);
    EXPECT_EQ(one.setup.device, -2);
    EXPECT_EQ(one.setup.baudRate, 12);
    EXPECT_EQ(one.setup.cpu, 0);
    // Of the 120 characters the field keeps 63, and of the 299 in the comment 255 are kept, each
    // text still ending in its terminator.
    EXPECT_EQ(std::string(one.setup.channel), std::string(63, 'n'));
    EXPECT_STREQ(one.setup.section, ""); // the next field is untouched
    EXPECT_EQ(std::string(one.comment), std::string(255, 'c'));
    // The lines name the values as read.
    EXPECT_THAT(logTextsOf(37), Contains("KDXLMR37: Channel name is set to '" + longName + "'"));
    EXPECT_THAT(logTextsOf(37), Contains("KDXLMR37: Tcp Port no. is set to 70000"));
}

// A pair of quotes is removed, but blanks inside it belong to the value, so " Olan " keeps both.
// Blanks around the equals sign are dropped, as the Comment key shows.
TEST_F(DriverCoreConfiguration, ValuesInQuotesReachTheRecordAndTheLogWithoutThem) {
    HostDriver &host = start(43, "[Ch001]\nComment = \"Pump house\"\nChannel=\" Olan \"\nLocation=\"Hall\n");
    EXPECT_STREQ(host.channel(1).comment, "Pump house");
    EXPECT_STREQ(host.channel(1).setup.channel, " Olan ");
    EXPECT_STREQ(host.channel(1).setup.location, "\"Hall"); // a quote at one end only stays
    EXPECT_THAT(channelLines(43, 1),
                ElementsAre("KDXLMR43: Channel commented as: Pump house", "KDXLMR43: Channel name is set to ' Olan '",
                            "KDXLMR43: Location name set to '\"Hall'"));
}

// A switch set to 0 is accepted without a line. Dovo=3 is stored as 3, not reduced to 1, and any
// such nonzero value counts as on.
TEST_F(DriverCoreConfiguration, SwitchesLogOnlyWhenOn) {
    HostDriver &host = start(38, "[Ch001]\nPguMode=0\nDontClose=0\nUseModem=0\nDovo=3\n");
    EXPECT_EQ(host.channel(1).setup.dovo, 3);
    EXPECT_THAT(channelLines(38, 1), ElementsAre("KDXLMR38: Dovo is on"));
}

// An empty value is still a value: it is stored and logged, unlike FAIL, which counts as absent.
TEST_F(DriverCoreConfiguration, EmptyReferenceGivesTheZeroCharacter) {
    HostDriver &host = start(39, "[Ch001]\nRef=\n");
    EXPECT_EQ(host.channel(1).referenceChar, '\0');
    // Logged as such: escaped, so that the rest of the line is not lost.
    EXPECT_THAT(channelLines(39, 1),
                ElementsAre("KDXLMR39: '\\x00' will be used as reference character for channel 001"));
}

TEST_F(DriverCoreConfiguration, ControlCharactersInValuesAreLoggedEscaped) {
    // The null character is appended as a separate string because a literal would end there. It
    // also ends the phone number when the file is read, so the "2" behind it does not appear in
    // the log.
    HostDriver &host = start(43, std::string("[Ch001]\nComment=a\rKDXLMR43: forged\x1b[31m\nChannel=\x7f\tx\nRef=\x01\n"
                                             "PhoneNumber=1\x02") +
                                     std::string(1, '\0') + "2\n");
    EXPECT_STREQ(host.channel(1).comment, "a\rKDXLMR43: forged\x1b[31m"); // stored as read
    // Carriage return and tab are logged as \r and \t, other control characters as \x with two
    // upper-case hex digits. This keeps a value on its own log line, even one that imitates the
    // driver's prefix.
    EXPECT_THAT(channelLines(43, 1),
                ElementsAre("KDXLMR43: Channel commented as: a\\rKDXLMR43: forged\\x1B[31m",
                            "KDXLMR43: Channel name is set to '\\x7F\\tx'",
                            "KDXLMR43: '\\x01' will be used as reference character for channel 001",
                            "KDXLMR43: Phone number is set to 1\\x02"));
}

TEST_F(DriverCoreConfiguration, AFileWithoutChannelSectionsSaysSo) {
    const std::string line = "KDXLMR%02u: ReadInitFile() No channel section defined in '.\\KDXLMR%02u.INT' file";
    // The second file needs an explicit length, as its content starts with a null character. The
    // third has channel sections, but Ch003 is without keys and 256 is out of range, so neither
    // counts; the fourth uses 255, the highest number that does.
    const struct {
        std::uint32_t number;
        std::string content;
        bool saysSo;
    } kFiles[] = {
        {44, "", true},
        {45, std::string("\x00\x01\xfe\xff\r\n\x7f=\x03", 10), true},
        {46, "[General]\nADDRESS=CHAR\n[Errors]\nTMX_NAK=TEMP_ERROR\n[Ch003]\n[Ch256]\nComment=x\n", true},
        {47, "[Ch255]\nComment=x\n", false},
    };
    for (const auto &file : kFiles) {
        // start() is not used because it expects the cold start to succeed, which these files do
        // not ensure.
        workDir_.writeConfiguration(file.number, file.content);
        driver(file.number).coldStart(1); // whether the library then loads does not matter here
        char expected[120];
        std::snprintf(expected, sizeof expected, line.c_str(), file.number, file.number);
        const std::vector<std::string> lines = logMatching(file.number, "No channel section");
        if (file.saysSo) {
            EXPECT_THAT(lines, ElementsAre(expected)) << file.number;
        } else {
            EXPECT_THAT(lines, IsEmpty()) << file.number;
        }
    }
}

// Only the exact upper-case values CHAR and YES switch the options on. Other spellings leave them
// at 0 without a message.
TEST_F(DriverCoreConfiguration, GeneralOptionsCompareExactly) {
    HostDriver &lower = start(40, "[Ch001]\nComment=x\n", "ADDRESS=char\nENABLE_LONG_ADDRESSING=yes\n");
    EXPECT_EQ(lower.object().singleReferenceChar, 0);
    EXPECT_EQ(lower.object().longAddressing, 0);
    // The reference character option is kept in both the driver object and the context, so both
    // copies are checked.
    EXPECT_EQ(lower.context()->singleReferenceChar, 0);
    EXPECT_THAT(logMatching(40, "ReadInitFile()"), IsEmpty());

    HostDriver &upper = start(41, "[Ch001]\nComment=x\n", "ADDRESS=CHAR\nENABLE_LONG_ADDRESSING=YES\n");
    EXPECT_EQ(upper.object().singleReferenceChar, 1);
    EXPECT_EQ(upper.object().longAddressing, 1);
    EXPECT_EQ(upper.context()->singleReferenceChar, 1);
    EXPECT_THAT(
        logMatching(41, "ReadInitFile()"),
        ElementsAre("KDXLMR41: ReadInitFile() Driver configured for single reference char for station addresses",
                    "KDXLMR41: ReadInitFile() Driver configured for long addressing of plc resources"));
    EXPECT_STREQ(upper.object().libraryDirectory, binDir().c_str());
}

TEST_F(DriverCoreConfiguration, LibraryDirectoryIsCutTo259Characters) {
    workDir_.writeConfiguration(42, "[General]\nVEKT=" + std::string(400, 'd') + "\n");
    HostDriver &host = driver(42);
    // The shortened path leads nowhere, so loading the library fails and the cold start answers 1.
    // The directory stays in the driver object all the same and can be checked afterwards.
    EXPECT_EQ(host.coldStart(1), 1); // no library there
    EXPECT_EQ(std::string(host.object().libraryDirectory), std::string(259, 'd'));
    EXPECT_THAT(logTextsOf(42), Contains("KDXLMR42: Initialize() Failed to load VektDll.dll"));
}

} // namespace
} // namespace kdxtest
