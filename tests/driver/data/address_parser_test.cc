// The host's address check (command 3): which addresses are accepted with what TagAddress, and
// which are refused with which line, in three-digit and reference-character mode, with four and
// five element digits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/data_path_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Packs the resource letter into the low byte and the sub-letter into the byte above it, so a
// plain letter keeps its character code. kind('X', 'C') is 88 + 67 * 256 = 17240. The casts to
// unsigned char keep a character above 127 from turning negative and borrowing from the other
// byte.
constexpr std::int32_t kind(char letter, char subLetter = '\0') {
    return static_cast<unsigned char>(letter) + static_cast<unsigned char>(subLetter) * 256;
}
// A data block address carries the block number in its upper 16 bits and the dword offset in the
// lower 16, so block(10, 5) is 655365. The largest pair used here, block(4000, 16384), is
// 262160384 and still fits a signed 32-bit value.
constexpr std::int32_t block(std::int32_t number, std::int32_t offset) { return number * 65536 + offset; }

constexpr std::uint32_t U16 = KDX_TYPE_UNSIGNED16;
constexpr std::uint32_t F32 = KDX_TYPE_FLOAT;
constexpr std::uint32_t S32 = KDX_TYPE_SIGNED32;
constexpr std::uint32_t U32 = KDX_TYPE_UNSIGNED32;
constexpr std::uint32_t DIG = KDX_TYPE_DIGITAL;
// The X rows expect this number as their address, which shows that the check accepts such a tag
// without storing an address for it.
constexpr std::int32_t kUntouched = 4242; // the fixture's record holds this before the check

// One row of an accepting table. The tag is written in the order channel, kind, address,
// bitNumber, valueWidth; a bitNumber of -1 means that the address names no single bit.
struct Accepted {
    const char *address;
    std::uint32_t dataType;
    TagAddress tag;
};

// One row of a refusing table. The address is a bare pointer, so a row built from a std::string
// needs that string to stay alive and unchanged until the table has been run. The lines are
// compared in the order in which the driver logs them.
struct Refused {
    const char *address;
    std::uint32_t dataType;
    std::vector<std::string> lines; // after "KDXLMRnn: "
};

// Both helpers take the host as a parameter, because the address form depends on the settings a
// host was started with. A test can therefore run the same kind of table against the fixture's own
// host or against one it has started itself.
class DataPathAddressParser : public DataPathTest {
protected:
    // Runs each row through the address check and compares the result field by field, so a failure
    // names the field that differs. EXPECT is used instead of ASSERT, so one bad row does not hide
    // the rows after it.
    void expectAccepted(HostDriver &host, const std::vector<Accepted> &cases) {
        for (const Accepted &row : cases) {
            SCOPED_TRACE(row.address);
            // The log is emptied for each row; otherwise a line left by one row would fail the
            // emptiness test of every row that follows.
            tvxsim::clearLog();
            // A fresh zeroed record for each row keeps a field from passing with the value of the
            // row before.
            TagAddress tag{};
            EXPECT_EQ(parse(host, row.address, row.dataType, &tag), 0);
            EXPECT_EQ(tag.channel, row.tag.channel);
            EXPECT_EQ(tag.kind, row.tag.kind);
            EXPECT_EQ(tag.address, row.tag.address);
            EXPECT_EQ(tag.bitNumber, row.tag.bitNumber);
            EXPECT_EQ(tag.valueWidth, row.tag.valueWidth);
            // Accepting an address has to be silent; a warning beside a result of 0 fails the row.
            EXPECT_THAT(logTexts(), IsEmpty());
        }
    }
    // Expects a result of 1 and exactly the listed lines, no more and no fewer. The TagAddress is
    // not looked at, so these rows say nothing about what a refused check leaves in it.
    void expectRefused(HostDriver &host, const std::vector<Refused> &cases) {
        for (const Refused &row : cases) {
            SCOPED_TRACE(row.address);
            tvxsim::clearLog();
            EXPECT_EQ(parse(host, row.address, row.dataType), 1);
            std::vector<std::string> expected;
            // The prefix comes from the host under test because it contains that host's number;
            // the rows can then leave it out and work with any host.
            for (const std::string &line : row.lines) expected.push_back(host.prefix() + line);
            EXPECT_THAT(logTexts(), ElementsAreArray(expected));
        }
    }
};

// Three digits give the channel, one letter the resource, four digits the gate, and two more
// digits, where present, a bit. "001R010005" is thus channel 1, R, gate 100, bit 5, and
// "001B00100000105" is block 10, offset 1, bit 5. Lower case gives the same kind as upper case. S
// rows expect channel 257, which is 256 + 1. M rows expect the same address with TIMESTAMP8191 and
// TIMESTAMP0, so the buffer number does not show in the record.
TEST_F(DataPathAddressParser, ThreeDigitChannelsFourDigitsAccepted) {
    expectAccepted(*host_, {
                               {"001R0100", S32, {1, kind('R'), 100, -1, 32}},
                               {"001r0100", S32, {1, kind('R'), 100, -1, 32}},
                               {"001R010005", DIG, {1, kind('R'), 100, 5, 32}},
                               {"001R 100", S32, {1, kind('R'), 100, -1, 32}}, // leading blanks before the number
                               {"001R7", S32, {1, kind('R'), 7, -1, 32}},      // fewer digits than four
                               {"001C0007", U32, {1, kind('C'), 7, -1, 32}},
                               {"001T0001", S32, {1, kind('T'), 1, -1, 32}},
                               {"001T000131", DIG, {1, kind('T'), 1, 31, 32}},
                               {"001D0000", U32, {1, kind('D'), 0, -1, 32}},
                               {"001D000000", DIG, {1, kind('D'), 0, 0, 32}},
                               {"001E0010", F32, {1, kind('E'), 10, -1, 32}},
                               {"001Z0005", S32, {1, kind('Z'), 5, -1, 32}},
                               {"001Z0005 TRAILING", U32, {1, kind('Z'), 5, -1, 32}}, // Z has no length limit
                               {"001I0003", DIG, {1, kind('I'), 3, -1, 16}},
                               {"001O0000", DIG, {1, kind('O'), 0, -1, 16}},
                               {"001F9999", DIG, {1, kind('F'), 9999, -1, 16}},
                               {"001K0005", U16, {1, kind('K'), 5, -1, 16}},
                               {"001K0007", 2, {1, kind('K'), 7, -1, 16}},
                               {"001S0002", U16, {257, kind('S'), 2, -1, 16}},
                               {"001S0006", 1, {257, kind('S'), 6, -1, 16}},
                               {"001B001000005", U32, {1, kind('B'), block(10, 5), -1, 32}},
                               {"001B399900383", S32, {1, kind('B'), block(3999, 383), -1, 32}},
                               {"001B400016384", S32, {1, kind('B'), block(4000, 16384), -1, 32}},
                               {"001B00100000105", DIG, {1, kind('B'), block(10, 1), 5, 32}},
                               {"001XCLOCK", S32, {1, kind('X', 'C'), kUntouched, -1, 32}},
                               {"001XR0020", U16, {1, kind('X', 'R'), kUntouched, -1, 32}},
                               {"001xs12", U32, {1, kind('X', 'S'), kUntouched, -1, 32}},
                               {"002MCONNECT", U16, {2, kind('M', 'C'), 2, -1, 32}},
                               {"002MSAMPLE", U16, {2, kind('M', 'S'), 2, -1, 32}},
                               {"002MDISCONNECT", U16, {2, kind('M', 'D'), 2, -1, 32}},
                               {"002MCALLREASON", U16, {2, kind('M', 'R'), 2, -1, 32}},
                               {"002Mstatus", U16, {2, kind('M', 'V'), 2, -1, 32}},
                               {"002MACKFLAG", U16, {2, kind('M', 'A'), 2, -1, 32}},
                               {"002MTIMESTAMP8191", U16, {2, kind('M', 'T'), 2, -1, 32}},
                               {"002MTIMESTAMP0", U16, {2, kind('M', 'T'), 2, -1, 32}},
                           });
}

// Many rows sit one step beyond an accepted one: K stops at index 7, S at 6, block 3999 at offset
// 383 and block 4000 at offset 16384. ParseAddress() quotes the tag in upper case, which is why
// "forged" comes back as "FORGED". "001K00080" expects two lines because the length message does
// not end the check and the index test still runs.
TEST_F(DataPathAddressParser, ThreeDigitChannelsFourDigitsRefused) {
    // The address is 304 characters long, beyond the limit of 255, and the expected message quotes
    // just the first 255. It is a named string because the table keeps only its c_str() pointer,
    // which a temporary would leave dangling.
    const std::string longAddress = "001R" + std::string(300, '1');
    // The bit number in a message is the converted value, not the text: "-1" is shown as 65535,
    // its unsigned 16-bit form, and "AB" as 0. That 0 is refused because the text is no number;
    // bit 0 itself is valid, as "001D000000" shows in the accepting table.
    expectRefused(
        *host_,
        {
            {"1R0100", S32, {"ParseAddress() failed Tag '1R0100' invalid channel address (should be digits)"}},
            {"", S32, {"ParseAddress() failed Tag '' invalid channel address (should be digits)"}},
            {"256R0100", S32, {"ParseAddress() failed Tag '256R0100' channel address exceeds '255'"}},
            {"009R0100", S32, {"ParseAddress() failed Tag '009R0100' channel '9' not defined in init file"}},
            {"001R0100", DIG, {"ParseAddress() failed Tag '001R0100' must be '32-bit signed'"}},
            {"001R0100", U32, {"ParseAddress() failed Tag '001R0100' must be '32-bit signed'"}},
            {"001RABCD", S32, {"ParseAddress() failed Tag '001RABCD' illegal gate address (zzzz)"}},
            {"001", S32, {"ParseAddress() failed Tag '001' illegal gate address (zzzz)"}},
            {"001R01000", S32, {"ParseAddress() failed Tag '001R01000' address should be =< 10 chars long"}},
            {"001I00001", DIG, {"ParseAddress() failed Tag '001I00001' address should be =< 8 chars long"}},
            {"001I0000", S32, {"ParseAddress() failed Tag '001I0000' must be 'digital'"}},
            {"001F0000", U16, {"ParseAddress() failed Tag '001F0000' must be 'digital'"}},
            {"001E0000", S32, {"ParseAddress() failed Tag '001E0000' must be 'float'"}},
            {"001C0000", F32, {"ParseAddress() failed Tag '001C0000' must be '32-bit unsigned'"}},
            {"001T0000", DIG, {"ParseAddress() failed Tag '001T0000' must be '32-bit unsigned'"}},
            {"001D0000", F32, {"ParseAddress() failed Tag '001D0000' must be '32-bit signed'"}},
            {"001Z0000", DIG, {"ParseAddress() failed Tag '001Z0000' must be '32-bit signed'"}},
            {"001B001000005", F32, {"ParseAddress() failed Tag '001B001000005' must be '32-bit unsigned'"}},
            {"001K0000", S32, {"ParseAddress() failed Tag '001K0000' must be '16-bit unsigned'"}},
            {"001S0000", DIG, {"ParseAddress() failed Tag '001S0000' must be '16-bit unsigned'"}},
            {"001K0008", U16, {"ParseAddress() failed Tag '001K0008' index of time gate must be <= 7"}},
            {"001K00080",
             U16,
             {"ParseAddress() failed Tag '001K00080' address should be =< 8 chars long",
              "ParseAddress() failed Tag '001K00080' index of time gate must be <= 7"}},
            {"001S0007", U16, {"ParseAddress() failed Tag '001S0007' CPU no. status tag address must be <= 6"}},
            {"001Q0001", S32, {"ParseAddress() failed Tag '001Q0001' invaild memory type"}},
            // A tag cannot forge a log line: control characters are escaped.
            {"\n01R0100", S32, {"ParseAddress() failed Tag '\\n01R0100' invalid channel address (should be digits)"}},
            {"001R0100\r\nKDXLMR01: forged\x1b",
             S32,
             {"ParseAddress() failed Tag '001R0100\\r\\nKDXLMR01: FORGED\\x1B' address should be =< 10 chars long"}},
            {"001R010005", S32, {"ParseBitNoField() failed Tag '001R010005' type must be 'digital'"}},
            {"001R010032", DIG, {"ParseBitNoField() failed Tag '001R010032' Invalid bit number (32)"}},
            {"001R0100-1", DIG, {"ParseBitNoField() failed Tag '001R0100-1' Invalid bit number (65535)"}},
            {"001R0100AB", DIG, {"ParseBitNoField() failed Tag '001R0100AB' Invalid bit number (0)"}},
            {"001B0010", U32, {"ParseAddress() failed Tag '001B0010' address should be 13 or 15 chars long"}},
            {"001B0010000001", U32, {"ParseAddress() failed Tag '001B0010000001' address should be =< 15 chars long"}},
            {"001B399900384", U32, {"ParseAddress() failed Tag '001B399900384' DB dword offset out of range"}},
            {"001B400016385", U32, {"ParseAddress() failed Tag '001B400016385' DB dword offset out of range"}},
            {"001B0010ABCDE", U32, {"ParseAddress() failed Tag '001B0010ABCDE' illegal DB dword offset"}},
            {"001XCLOCKS", U32, {"ParseAddress() failed illegal clock sync Tag '001XCLOCKS'"}},
            {"001XRABC", U32, {"ParseAddress() failed Tag '001XRABC' illegal DB number in time-stamp"}},
            {"001XQ0001", U32, {"ParseAddress() failed illegal time-stamp tag '001XQ0001'"}},
            {"001X", U32, {"ParseAddress() failed illegal time-stamp tag '001X'"}},
            {"001MCONNECT", U16, {"ParseAddress() failed, Channel001 is not defined as Olan Modem"}},
            {"002MCONNECT", S32, {"ParseAddress() failed tag '002MCONNECT' must be defined as 'Unsigned16'"}},
            {"002MTIMESTAMP8192",
             U16,
             {"ParseAddress() failed tag '002MTIMESTAMP8192' TIMESTAMP buffer number out of range"}},
            {"002MTIMESTAMP", U16, {"ParseAddress() failed tag '002MTIMESTAMP' no data buffer no. after TIMESTAMP"}},
            {"002MCONNECTX", U16, {"ParseAddress() failed illegal modem command tag '002MCONNECTX' d "}},
            {"002M", U16, {"ParseAddress() failed illegal modem command tag '002M' d "}},
            {longAddress.c_str(),
             S32,
             {"ParseAddress() failed Tag '" + longAddress.substr(0, 255) + "' address longer than 255 chars"}},
        });
}

// With long addressing the gate or block number takes five digits, so a bit number starts one
// place later: "001R0010005" is gate 00100 and bit 05. The same text without the setting would be
// split after four digits. Shorter numbers such as "001R0100" are still accepted.
TEST_F(DataPathAddressParser, LongAddressingTakesFiveDigits) {
    HostDriver &host = start(2, "ENABLE_LONG_ADDRESSING=YES\n");
    // The first row shows that a gate number wraps instead of being refused: 65537 modulo 65536 is
    // 1.
    expectAccepted(host, {
                             {"001R65537", S32, {1, kind('R'), 1, -1, 32}}, // modulo 65536
                             {"001R0100", S32, {1, kind('R'), 100, -1, 32}},
                             {"001R0010005", DIG, {1, kind('R'), 100, 5, 32}},
                             {"001B0001000005", U32, {1, kind('B'), block(10, 5), -1, 32}},
                             {"001B0400016384", U32, {1, kind('B'), block(4000, 16384), -1, 32}},
                             {"001B000100000531", DIG, {1, kind('B'), block(10, 5), 31, 32}},
                             {"001XR00020", U32, {1, kind('X', 'R'), kUntouched, -1, 32}},
                             {"002MTIMESTAMP08191", U16, {2, kind('M', 'T'), 2, -1, 32}},
                         });
    // The length limits grow by one with the extra digit: 8 becomes 9 for I, and 13 or 15 becomes
    // 14 or 16 for B. "001R000100X" has room for a bit field, so it is split into gate 00010 and
    // bit text "0X", and the refusal comes from the data type test of ParseBitNoField() and not
    // from the length test.
    expectRefused(
        host, {
                  {"001RABCDE", S32, {"ParseAddress() failed Tag '001RABCDE' illegal gate address (zzzzz)"}},
                  {"001I000001", DIG, {"ParseAddress() failed Tag '001I000001' address should be =< 9 chars long"}},
                  {"001R000100X", S32, {"ParseBitNoField() failed Tag '001R000100X' type must be 'digital'"}},
                  {"001B00100", U32, {"ParseAddress() failed Tag '001B00100' address should be 14 or 16 chars long"}},
                  {"002MTIMESTAMP09999",
                   U16,
                   {"ParseAddress() failed tag '002MTIMESTAMP09999' TIMESTAMP buffer number out of range"}},
              });
}

// In this mode one character replaces the three channel digits, and upper and lower case name the
// same channel. The rows map A to channel 1, M to 2 and Z to 3. S tags still expect 257 for
// channel 1.
TEST_F(DataPathAddressParser, ReferenceCharactersNameTheChannels) {
    HostDriver &host = start(3, "ADDRESS=CHAR\n");
    expectAccepted(host, {
                             {"AR0100", S32, {1, kind('R'), 100, -1, 32}},
                             {"aR0100", S32, {1, kind('R'), 100, -1, 32}},
                             {"AR010005", DIG, {1, kind('R'), 100, 5, 32}},
                             {"AB001000005", U32, {1, kind('B'), block(10, 5), -1, 32}},
                             {"AS0003", U16, {257, kind('S'), 3, -1, 16}},
                             {"AI0001", DIG, {1, kind('I'), 1, -1, 16}},
                             {"zK0002", U16, {3, kind('K'), 2, -1, 16}},
                             {"MMCONNECT", U16, {2, kind('M', 'C'), 2, -1, 32}}, // the channel's reference is 'm'
                             {"AXCLOCK", U32, {1, kind('X', 'C'), kUntouched, -1, 32}},
                         });
    // An address is two characters shorter than in three-digit mode, so the limits in the messages
    // drop by two: 10 becomes 8 for R, and 13 or 15 becomes 11 or 13 for B. A three-digit address
    // fails on its first character, since '0' is looked up as a reference like a letter.
    expectRefused(host,
                  {
                      {"QR0100", S32, {"ParseAddress() failed Tag 'QR0100', Reference char 'Q' not found"}},
                      {"AR01000", S32, {"ParseAddress() failed Tag 'AR01000' address should be =< 8 chars long"}},
                      {"AB0010", U32, {"ParseAddress() failed Tag 'AB0010' address should be 11 or 13 chars long"}},
                      {"AMCONNECT", U16, {"ParseAddress() failed, Channel001 is not defined as Olan Modem"}},
                      {"001R0100", S32, {"ParseAddress() failed Tag '001R0100', Reference char '0' not found"}},
                  });
}

// Both settings act on the length together: the limit of 10 for R loses two for the channel and
// gains one for the gate, which gives the 9 in the refusal below. "AR0010031" fills it exactly
// with A, R, gate 00100 and bit 31.
TEST_F(DataPathAddressParser, ReferenceCharactersWithLongAddressing) {
    HostDriver &host = start(4, "ADDRESS=CHAR\nENABLE_LONG_ADDRESSING=YES\n");
    expectAccepted(host, {
                             {"AR65537", S32, {1, kind('R'), 1, -1, 32}},
                             {"AR0010031", DIG, {1, kind('R'), 100, 31, 32}},
                             {"AB0001000005", U32, {1, kind('B'), block(10, 5), -1, 32}},
                         });
    expectRefused(host,
                  {
                      {"AR000100", S32, {"ParseAddress() failed Tag 'AR000100' address should be =< 9 chars long"}},
                  });
}

// The address itself is valid on the fixture's own host, so the refusal here comes from the state
// of the driver and not from the text.
TEST_F(DataPathAddressParser, WithoutCommunicationEveryTagIsRefused) {
    HostDriver &installed = driver(5);
    ASSERT_EQ(installed.coldStart(0), 0);
    // Drops what the cold start may have logged, so that the two expected lines belong to the two
    // calls below.
    tvxsim::clearLog();
    EXPECT_EQ(parse(installed, "001R0100", S32), 1);
    EXPECT_EQ(blockParse(installed, "001R0100", S32, 4), 1);
    // This line carries the bare prefix "KDXLMR:" without a host number, so it is spelled out here
    // instead of being built from prefix().
    const std::string line =
        "KDXLMR: BlockParse() Driver loaded for 'no communication' (or file KDXLMRxx.INT not loaded)";
    // The single check and the block check give the same text, BlockParse() included, hence the
    // same line twice.
    EXPECT_THAT(logTexts(), ElementsAre(line, line));
}

// No particular verdict is expected for these addresses, only that each call comes back with one
// of the two defined results.
TEST_F(DataPathAddressParser, RefusesAnyBytesWithoutReadingPastThem) {
    // Every byte value after a valid channel part, at every length up to past the copy's limit.
    std::string address = "001";
    // The address is 4 + length characters long when it is checked, so it passes the 255-character
    // limit between the passes 251 and 252 and ends at 303.
    for (int length = 0; length < 300; ++length) {
        // 37 and 255 share no factor, so 255 passes in a row give each value from 1 to 255 once:
        // 1, 38, 75 and so on. Zero never occurs, which matters if the text is handled as a C
        // string, where it would end the address early.
        address.push_back(static_cast<char>(1 + (length * 37) % 255));
        for (std::uint32_t type : {U16, S32, DIG}) {
            TagAddress tag{};
            const std::int32_t result = parse(*host_, address, type, &tag);
            EXPECT_TRUE(result == 0 || result == 1);
        }
    }
}

} // namespace
} // namespace kdxtest
