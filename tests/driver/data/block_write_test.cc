// Block writes (command 7) against the simulated controllers: every writable letter with its
// conversion, the partial writes that read first, and the refused tags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/data_path_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Simulator name of the controller behind the tags that begin with 001. Results are read back
// through this name, directly from the simulated controller, so a wrong read conversion in the
// driver cannot hide a wrong write.
constexpr char kPress[] = "Press";

// Adds the check on library calls to the shared data path fixture. Most tests look at three things
// after a write: what the controller holds, what was logged, and which library functions ran in
// which order.
class DataPathBlockWrite : public DataPathTest {
protected:
    // The functions the library was called with, in order.
    static std::vector<std::string> calls() {
        // The journal grows until it is cleared, so a test that makes several writes calls
        // clearJournal() before the one whose calls it wants to compare.
        std::vector<std::string> names;
        for (const auto &entry : controllers().journal()) names.push_back(entry.function);
        return names;
    }
};

// Covers the letters R, C and T with plain 32-bit values. No connect is made beforehand, so the
// first write has to open the channel itself.
TEST_F(DataPathBlockWrite, WordsAreWrittenAsGivenAndConnectQuietly) {
    Values values;
    values.setI32(0, -77);
    values.setI32(4, 123456789);
    // Two values at byte offsets 0 and 4 go to two consecutive elements, 200 and 201.
    EXPECT_EQ(write(tag("001R0200", KDX_TYPE_SIGNED32), values, 2), 0);
    EXPECT_EQ(controllers().readValues(kPress, 'R', 200, 2), (std::vector<std::int32_t>{-77, 123456789}));
    EXPECT_THAT(lines(), IsEmpty()); // the on-demand connect of a write logs nothing
    // The connect comes first, and both words travel in a single TmxWrRTC call.
    EXPECT_THAT(calls(), ElementsAre("TmxConnectChannel", "TmxWrRTC"));

    values.setI32(0, 5);
    ASSERT_EQ(write(tag("001C0003", KDX_TYPE_UNSIGNED32), values), 0);
    ASSERT_EQ(write(tag("001T0004", KDX_TYPE_UNSIGNED32), values), 0);
    EXPECT_EQ(controllers().readValues(kPress, 'C', 3, 1), (std::vector<std::int32_t>{5}));
    EXPECT_EQ(controllers().readValues(kPress, 'T', 4, 1), (std::vector<std::int32_t>{5}));
}

// A bit tag names part of a 32-bit word, and the library is called with whole words. The write
// therefore fetches the word, changes one bit and sends it back, so the other 31 bits must
// survive.
TEST_F(DataPathBlockWrite, BitsAreChangedByReadChangeWrite) {
    struct BitCase {
        const char *address;
        char letter;
        std::int32_t before;
        std::uint16_t value;
        std::int32_t after;
    };
    // The last two digits of the address are the bit, the four before them the element. 001R010005
    // is bit 5 of element 100: 0x0F with 0x20 added gives 0x2F. 001T000204 clears bit 4 of element
    // 2, so -1 becomes ~0x10.
    const BitCase cases[] = {
        {"001R010005", 'R', 0x0F, 1, 0x2F},
        {"001R010000", 'R', 0x0F, 0, 0x0E},
        {"001R010003", 'R', 0x0F, 7, 0x0F}, // any non-zero value sets the bit
        {"001C000131", 'C', 0, 1, static_cast<std::int32_t>(0x80000000u)},
        {"001T000204", 'T', -1, 0, ~0x10},
    };
    connectChannelOne();
    for (const BitCase &row : cases) {
        SCOPED_TRACE(row.address);
        const HostTag bit = tag(row.address, KDX_TYPE_DIGITAL);
        // The element comes from the parsed tag, so the table does not have to repeat the number
        // already contained in the address.
        const std::uint32_t element = static_cast<std::uint32_t>(bit.tag.address);
        ASSERT_EQ(controllers().writeValues(kPress, row.letter, element, {row.before}), TMXSIM_OK);
        // Drops the calls of the previous row; otherwise the exact comparison of calls below would
        // fail from the second row on.
        controllers().clearJournal();
        Values values;
        // A single 16-bit value is taken from byte offset 2 of its four-byte slot. Blocks of
        // several values are packed from offset 0 instead, as the output and clock tests show.
        values.setU16(2, row.value);
        EXPECT_EQ(write(bit, values), 0);
        // Comparing the whole word also proves that the neighbouring bits were kept.
        EXPECT_EQ(controllers().readValues(kPress, row.letter, element, 1), (std::vector<std::int32_t>{row.after}));
        EXPECT_THAT(calls(), ElementsAre("TmxRdRTC", "TmxWrRTC"));
    }
}

// Data block tags carry a four-digit block, a five-digit item and, for bits, two more digits:
// 001B002000010 is block 20, item 10, and 001B00200001108 is bit 8 of item 11.
TEST_F(DataPathBlockWrite, DataBlockItemsAndTheirBits) {
    Values values;
    values.setU32(0, 0xCAFEBABEu);
    values.setU32(4, 3u);
    ASSERT_EQ(write(tag("001B002000010", KDX_TYPE_UNSIGNED32), values, 2), 0);
    EXPECT_EQ(controllers().readItems(kPress, 20, 10, 2), (std::vector<std::uint32_t>{0xCAFEBABEu, 3u}));

    controllers().clearJournal();
    Values bit;
    bit.setU16(2, 1);
    // The item still holds 3 from the write above, so adding 0x100 must give 0x103. Losing the low
    // bits here would mean that the read before the write was skipped.
    ASSERT_EQ(write(tag("001B00200001108", KDX_TYPE_DIGITAL), bit), 0); // item 11 = 3: set bit 8
    EXPECT_EQ(controllers().readItems(kPress, 20, 11, 1), (std::vector<std::uint32_t>{0x103u}));
    // Bits of data block items use the item functions for both halves, not the register functions
    // that serve R, C and T.
    EXPECT_THAT(calls(), ElementsAre("TmxRdDBItem", "TmxWrDBItem"));
}

// Tags with the letter E lie in the same registers as R; each element holds one float in FFP form.
TEST_F(DataPathBlockWrite, FloatsAreConvertedToFfpInOneCall) {
    Values values;
    values.setF32(0, 1.5f);
    values.setF32(4, -1.5f);
    values.setF32(8, 100.0f);
    ASSERT_EQ(write(tag("001E0030", KDX_TYPE_FLOAT), values, 3), 0);
    // The upper 24 bits of an FFP word are the mantissa, the low byte holds the sign in bit 7 and
    // the exponent plus 64. For 1.5 that is 0.75 times 2 to the power 1, hence 0xC00000 and 0x41;
    // -1.5 adds 0x80, giving 0xC1; 100 is 0.78125 times 2 to the power 7, hence 0xC80000 and 0x47.
    EXPECT_EQ(controllers().readValues(kPress, 'R', 30, 3),
              (std::vector<std::int32_t>{static_cast<std::int32_t>(0xC0000041u), static_cast<std::int32_t>(0xC00000C1u),
                                         static_cast<std::int32_t>(0xC8000047u)}));
    // All three elements are converted first and then sent together; one call per element would
    // make this count 3.
    EXPECT_EQ(controllers().journal("TmxWrRTC").size(), 1u);
    // And back.
    Values back;
    // The values chosen fit exactly into the FFP mantissa, so the way back can be compared for
    // equality without a tolerance.
    ASSERT_EQ(read(tag("001E0030", KDX_TYPE_FLOAT), back, 3), 0);
    EXPECT_EQ(back.f32(0), 1.5f);
    EXPECT_EQ(back.f32(8), 100.0f);
}

// A float that does not fit does not fail the write. The result stays 0, and the log lines are the
// sign that the stored value differs from the given one.
TEST_F(DataPathBlockWrite, FloatOutOfRangeIsWrittenAsTheLibraryConvertedIt) {
    connectChannelOne();
    Values values;
    values.setF32(0, 3.0e38f);  // above the controller's largest value
    values.setF32(4, 1.0e-30f); // below its smallest
    ASSERT_EQ(write(tag("001E0040", KDX_TYPE_FLOAT), values, 2), 0);
    // The overflow is stored as 0xFFFFFF7F, a full mantissa with the largest exponent and a clear
    // sign bit, which is just under 2 to the power 63. The underflow is stored as 0.
    EXPECT_EQ(controllers().readValues(kPress, 'R', 40, 2),
              (std::vector<std::int32_t>{static_cast<std::int32_t>(0xFFFFFF7Fu), 0}));
    // One line for each element concerned, in element order.
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: A_To_FFP() overflow. Returning max. value",
                                     "KDXLMR01: A_To_FFP() underflow. Returning 0"));
}

// Z tags store decimal digits as hexadecimal ones, four to a word, so 321 becomes 0x0321 and 9999
// is the largest value that can be encoded.
TEST_F(DataPathBlockWrite, BcdIsEncodedAndTooBigValuesAreLeftOut) {
    connectChannelOne();
    Values values;
    values.setU32(0, 321);
    values.setU32(4, 9999);
    values.setU32(8, 10000);
    // The registers start at 1 so that the 0 found later in element 52 is known to come from the
    // write and not from an untouched register.
    ASSERT_EQ(controllers().writeValues(kPress, 'R', 50, {1, 1, 1}), TMXSIM_OK);
    // The value that cannot be encoded does not fail the block: its neighbours are written, its
    // own element receives 0, and the result is still 0.
    EXPECT_EQ(write(tag("001Z0050", KDX_TYPE_SIGNED32), values, 3), 0);
    EXPECT_EQ(controllers().readValues(kPress, 'R', 50, 3), (std::vector<std::int32_t>{0x0321, 0x9999, 0}));
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: DoBlockWrite() Value 10000 too big for BCD"));
    Values back;
    // Reads only the two encodable elements, which must come back as the plain numbers and not as
    // 0x0321 and 0x9999.
    ASSERT_EQ(read(tag("001Z0050", KDX_TYPE_SIGNED32), back, 2), 0);
    EXPECT_EQ(back.i32(0), 321);
    EXPECT_EQ(back.i32(4), 9999);
}

// F and O elements are switched on by exactly 1. This differs from bits inside words, where any
// non-zero value sets the bit.
TEST_F(DataPathBlockWrite, OutputsAndFlagsSwitchOnOnlyForOne) {
    Values single;
    single.setU16(2, 1);
    ASSERT_EQ(write(tag("001F0010", KDX_TYPE_DIGITAL), single), 0);
    EXPECT_EQ(controllers().readBits(kPress, 'F', 10, 1), "1");
    // The flag is on from the write before, so the 0 read below shows that a 2 actively switches
    // it off and is not merely ignored.
    single.setU16(2, 2);
    ASSERT_EQ(write(tag("001F0010", KDX_TYPE_DIGITAL), single), 0);
    EXPECT_EQ(controllers().readBits(kPress, 'F', 10, 1), "0");

    Values block;
    // The 5 in fourth place must arrive as off, which makes the expected text 10101.
    const std::uint16_t given[] = {1, 0, 1, 5, 1};
    // In a block the 16-bit values stand next to each other from offset 0, two bytes apart, unlike
    // the single value at offset 2 above.
    for (std::size_t k = 0; k < 5; ++k) block.setU16(2 * k, given[k]);
    ASSERT_EQ(write(tag("001O0020", KDX_TYPE_DIGITAL), block, 5), 0);
    EXPECT_EQ(controllers().readBits(kPress, 'O', 20, 5), "10101");
}

// The library writes the clock as a whole. A tag that covers all eight fields can be written at
// once; one that covers fewer needs the current clock for the remaining fields.
TEST_F(DataPathBlockWrite, WholeClockWithoutReadingSingleFieldWithRead) {
    connectChannelOne();
    // The whole clock: 2030-06-15 10:20:30, written without a read.
    Values clock(16);
    // Fields 2 to 7 are year, month, day, hour, minute and second; the year has two digits, so
    // 2030 is given as 30.
    const std::uint16_t fields[] = {0, 0, 30, 6, 15, 10, 20, 30};
    for (std::size_t k = 0; k < 8; ++k) clock.setU16(2 * k, fields[k]);
    // Starting at field 0 with a count of 8 covers the clock completely, so there is nothing left
    // to fetch.
    ASSERT_EQ(write(tag("001K0000", KDX_TYPE_UNSIGNED16), clock, 8), 0);
    EXPECT_THAT(calls(), ElementsAre("TmxWrClock"));
    auto now = controllers().clock(kPress);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->year, 30);
    EXPECT_EQ(now->month, 6);
    EXPECT_EQ(now->day, 15);

    // The month alone: the clock is read, field 3 changed, all eight written.
    controllers().clearJournal();
    Values month;
    month.setU16(2, 2);
    ASSERT_EQ(write(tag("001K0003", KDX_TYPE_UNSIGNED16), month), 0);
    EXPECT_THAT(calls(), ElementsAre("TmxRdClock", "TmxWrClock"));
    // The clock is fetched again because the earlier copy still shows June. Year and day must have
    // kept the values of the first write.
    now = controllers().clock(kPress);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->year, 30);
    EXPECT_EQ(now->month, 2);
    EXPECT_EQ(now->day, 15);
}

// A block may start inside the clock and run past its end. Four values from field 6 would reach
// field 9; the write is cut at field 7 and still returns 0.
TEST_F(DataPathBlockWrite, ClockBlockPastTheEighthFieldWritesTheFieldsThatExist) {
    connectChannelOne();
    Values tail(16);
    tail.setU16(0, 40); // minute, field 6
    tail.setU16(2, 50); // second, field 7
    tail.setU16(4, 11); // would be fields 8 and 9
    tail.setU16(6, 12);
    ASSERT_EQ(write(tag("001K0006", KDX_TYPE_UNSIGNED16), tail, 4), 0);
    const auto reads = controllers().journal("TmxRdClock");
    const auto written = controllers().journal("TmxWrClock");
    // Both counts are asserted rather than expected because written[0] is indexed next.
    ASSERT_EQ(reads.size(), 1u);
    ASSERT_EQ(written.size(), 1u);
    // The six fields read come back unchanged, the two given follow.
    const std::string clock = written[0].arguments.substr(written[0].arguments.find("clock=") + 6);
    const auto now = controllers().clock(kPress);
    ASSERT_TRUE(now.has_value());
    // The text must end with the two given values; had 11 and 12 been passed on, something would
    // follow ,40,50.
    EXPECT_THAT(clock, ::testing::EndsWith(",40,50"));
    // The first field is the week, which the block did not name. It is compared with the
    // controller's clock after the write.
    EXPECT_THAT(clock, ::testing::StartsWith(std::to_string(now->week) + ","));
}

// When the word, clock or item cannot be fetched first, the remaining content is unknown and the
// write has to stop. One row stands for each of the three read functions involved.
TEST_F(DataPathBlockWrite, FailedReadBeforeWriteWritesNothing) {
    connectChannelOne();
    struct Case {
        const char *address;
        const char *readFunction;
        const char *failedLine;
        const char *refusal;
    };
    // The texts are compared character by character, so a change to the wording or spelling of a
    // driver message must be repeated here.
    const Case cases[] = {
        {"001R010005", "TmxRdRTC", "ReadRTCData() Failed. Tag '001R010005' Retry 1 TMX Error: NAK response.",
         "DoBlocWrite() failed Tag '001R010005' ReadBeforeWrite() failed"},
        {"001K0005", "TmxRdClock", "ReadClock() Failed. Tag '001K0005' Retry 1 TMX Error: NAK response.",
         "DoBlocWrite() failed Tag '001K0005' ReadBeforeWrite() failed"},
        {"001B00100000105", "TmxRdDBItem",
         "ReadDBItem() Failed. Tag '001B00100000105' Retry 1 TMX Error: NAK response.",
         "DoBlockWrite() failed Tag '001B00100000105' ReadBeforeWrite() failed"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.address);
        // The character after the three channel digits is the letter. Clock fields are 16 bits
        // wide, while the other two rows address single bits.
        const HostTag partial = tag(row.address, row.address[3] == 'K' ? KDX_TYPE_UNSIGNED16 : KDX_TYPE_DIGITAL);
        // Lines and calls are both compared as complete lists, so each row has to start with empty
        // traces.
        clearTraces();
        ASSERT_EQ(controllers().injectStatus(row.readFunction, TMX_NAK), TMXSIM_OK);
        Values values;
        values.setU16(2, 1);
        // A refused answer (NAK) on the read gives the write the result 1.
        EXPECT_EQ(write(partial, values), 1);
        EXPECT_THAT(lines(),
                    ElementsAre(std::string("KDXLMR01: ") + row.failedLine, std::string("KDXLMR01: ") + row.refusal));
        // The read is the last call made; no write function follows it.
        EXPECT_THAT(calls(), ElementsAre(row.readFunction));
    }
}

// The result tells the caller the kind of failure: a missing response gives 2, where the NAK of
// the previous test gave 1. The same number appears in the line that ends the write.
TEST_F(DataPathBlockWrite, FailedWriteReportsItsClass) {
    connectChannelOne();
    ASSERT_EQ(controllers().injectStatus("TmxWrRTC", TMX_NORESP), TMXSIM_OK);
    Values values;
    values.setI32(0, 1);
    EXPECT_EQ(write(tag("001R0001", KDX_TYPE_SIGNED32), values), 2);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: WriteRTCData() Failed. Tag '001R0001' Retry 1 TMX Error: No response.",
                                     "KDXLMR01: DoBlockWrite() failed Tag '001R0001' rc 2"));
}

// Some resources can be read but not written. The driver refuses them by itself, so even with the
// channel connected no library call may follow.
TEST_F(DataPathBlockWrite, RefusedResourcesWriteNothing) {
    connectChannelOne();
    struct Refusal {
        const char *address;
        std::uint32_t dataType;
        std::vector<std::string> lines;
        std::int32_t level;
    };
    // The S row expects a single line, since the status tag is turned away earlier than the others
    // and never reaches the line with the result code.
    const Refusal cases[] = {
        {"001S0001", KDX_TYPE_UNSIGNED16, {"DoBlockWrite() failed. No write allowed to tag '001S0001'"}, 32},
        {"001D0000",
         KDX_TYPE_SIGNED32,
         {"DoBlockWrite() failed. No write allowed to tag '001D0000'", "DoBlockWrite() failed Tag '001D0000' rc 1"},
         32},
        {"001I0001",
         KDX_TYPE_DIGITAL,
         {"DoBlockWrite() failed. No write allowed to tag '001I0001'", "DoBlockWrite() failed Tag '001I0001' rc 1"},
         32},
        {"001XR0010",
         KDX_TYPE_SIGNED32,
         {"DoBlockWrite() Error, time-stamps gates should not be written, '001XR0010'",
          "DoBlockWrite() failed Tag '001XR0010' rc 1"},
         64},
        {"001XS0010",
         KDX_TYPE_SIGNED32,
         {"DoBlockWrite() Error, time-stamps gates should not be written, '001XS0010'",
          "DoBlockWrite() failed Tag '001XS0010' rc 1"},
         64},
    };
    for (const Refusal &row : cases) {
        SCOPED_TRACE(row.address);
        const HostTag refused = tag(row.address, row.dataType);
        tvxsim::clearLog();
        Values values;
        values.setU32(0, 1);
        EXPECT_EQ(write(refused, values), 1);
        std::vector<std::string> expected;
        for (const std::string &line : row.lines) expected.push_back("KDXLMR01: " + line);
        EXPECT_THAT(lines(), ::testing::ElementsAreArray(expected));
        // The first line at its level, the result line at 32.
        const auto entries = tvxsim::logEntries();
        // Asserted because front() and back() must not be called on an empty list. For the S row
        // both are the same entry.
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front().level, row.level);
        EXPECT_EQ(entries.back().level, 32);
    }
    // Checked once after the loop: an empty journal here covers all rows together.
    EXPECT_THAT(controllers().journal(), IsEmpty());
}

// Channel 3 cannot be connected, as the next test shows with its result 2. A result of 1 and an
// empty journal therefore prove that the refusal comes before the connect.
TEST_F(DataPathBlockWrite, StatusTagIsRefusedBeforeAnyConnect) {
    Values values;
    EXPECT_EQ(write(tag("003S0001", KDX_TYPE_UNSIGNED16), values), 1);
    EXPECT_THAT(controllers().journal(), IsEmpty());
}

// If the on-demand connect fails, its result 2 becomes the result of the write. The connect's own
// line is the only one; no DoBlockWrite() line is added.
TEST_F(DataPathBlockWrite, FailedConnectReturnsItsResult) {
    Values values;
    values.setI32(0, 9);
    EXPECT_EQ(write(tag("003R0001", KDX_TYPE_SIGNED32), values), 2);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: ConnectChannel() 3 Failed. TMX Error: Can't connect to Olan station."));
    // Asks for the write function by name, because the failed connect is a library call too.
    EXPECT_THAT(controllers().journal("TmxWrRTC"), IsEmpty());
}

} // namespace
} // namespace kdxtest
