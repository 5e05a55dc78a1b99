// Block reads (command 5) against the simulated controllers: every resource letter with its
// conversion into the host's value buffer, the on-demand connect and the refused tags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/data_path_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using DataPathBlockRead = DataPathTest;

// The name of the simulated controller whose values the tests set and then read through channel 1.
constexpr char kPress[] = "Press";

// Follows one read from end to end: the channel is connected, the register is fetched, and the
// value arrives in the host's buffer. Both the log and the library calls are compared in full, so
// an additional line or call fails the test.
TEST_F(DataPathBlockRead, TheRoadOfOneRead) {
    ASSERT_EQ(controllers().writeValues(kPress, 'R', 100, {-123456}), TMXSIM_OK);
    const HostTag level = tag("001R0100", KDX_TYPE_SIGNED32);
    // The tag was resolved before this point, so the log and the journal start empty and hold only
    // what the read itself causes.
    clearTraces();
    Values values;
    EXPECT_EQ(read(level, values), 0);
    EXPECT_EQ(values.i32(0), -123456);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: DoBlockRead() Connecting channel 1"));
    const auto calls = controllers().journal();
    ASSERT_EQ(calls.size(), 2u);
    // The order matters: the channel has to be connected before the first register access.
    EXPECT_EQ(calls[0].function, "TmxConnectChannel");
    EXPECT_EQ(calls[1].function, "TmxRdRTC");
    EXPECT_EQ(calls[1].controller, "Press");
    EXPECT_EQ(calls[1].status, 0);
}

// The connection belongs to the channel and not to the tag: the third read uses another address
// and another resource, and still no second connect is made.
TEST_F(DataPathBlockRead, ConnectsOnFirstUseOnly) {
    const HostTag level = tag("001R0100", KDX_TYPE_SIGNED32);
    Values values;
    ASSERT_EQ(read(level, values), 0);
    ASSERT_EQ(read(level, values), 0);
    ASSERT_EQ(read(tag("001C0001", KDX_TYPE_UNSIGNED32), values), 0);
    EXPECT_EQ(logMatching(1, "Connecting channel").size(), 1u);
    EXPECT_EQ(controllers().journal("TmxConnectChannel").size(), 1u);
    EXPECT_EQ(controllers().connection(kPress).mode, 0); // on demand
}

TEST_F(DataPathBlockRead, FailedConnectReturnsItsResultAndWritesNoValue) {
    // Channel 3 is defined, so the address check accepts the tag; the failure shows only when the
    // read tries to connect.
    const HostTag lost = tag("003R0100", KDX_TYPE_SIGNED32);
    clearTraces();
    Values values;
    EXPECT_EQ(read(lost, values), 2);
    // The buffer is filled with 0xEE beforehand, so an untouched value reads as 0xEEEEEEEE. A
    // failed read must leave it that way and not deliver a 0 that looks like data.
    EXPECT_EQ(values.u32(0), 0xEEEEEEEEu);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: DoBlockRead() Connecting channel 3",
                                     "KDXLMR01: ConnectChannel() 3 Failed. TMX Error: Can't connect to Olan station."));
    EXPECT_THAT(controllers().journal("TmxRdRTC"), IsEmpty());
    // The next read tries again.
    clearTraces();
    // A failed attempt must not mark the channel as connected, nor block it for later reads.
    EXPECT_EQ(read(lost, values), 2);
    EXPECT_EQ(controllers().journal("TmxConnectChannel").size(), 1u);
}

// Register values are chosen so that neighbouring bits differ: 0x20 has bit 5 set and bit 4 clear,
// and 0x80000001 has only bits 31 and 0 set. An error of one in the bit position would therefore
// change a result.
TEST_F(DataPathBlockRead, WordsCountersTimersAndTheirBits) {
    ASSERT_EQ(controllers().writeValues(kPress, 'R', 100, {0x20, -5, 70000}), TMXSIM_OK);
    ASSERT_EQ(controllers().writeValues(kPress, 'C', 7, {1234567}), TMXSIM_OK);
    ASSERT_EQ(controllers().writeValues(kPress, 'T', 3, {static_cast<std::int32_t>(0x80000001u)}), TMXSIM_OK);
    Values values;
    ASSERT_EQ(read(tag("001R0100", KDX_TYPE_SIGNED32), values, 3), 0);
    EXPECT_EQ(values.i32(0), 0x20);
    // The arguments of the value accessors are byte offsets, so the second 32-bit value is at 4
    // and the third at 8.
    EXPECT_EQ(values.i32(4), -5);
    EXPECT_EQ(values.i32(8), 70000);
    ASSERT_EQ(read(tag("001C0007", KDX_TYPE_UNSIGNED32), values), 0);
    EXPECT_EQ(values.i32(0), 1234567);

    struct BitCase {
        const char *address;
        std::uint16_t value;
    };
    for (const BitCase &row : {BitCase{"001R010005", 1}, BitCase{"001R010004", 0}, BitCase{"001T000331", 1},
                               BitCase{"001T000301", 0}, BitCase{"001T000300", 1}}) {
        SCOPED_TRACE(row.address);
        Values bit;
        ASSERT_EQ(read(tag(row.address, KDX_TYPE_DIGITAL), bit), 0);
        // A single 16-bit result is delivered at byte offset 2 of the buffer, unlike a block of
        // 16-bit values, which starts at offset 0.
        EXPECT_EQ(bit.u16(2), row.value);
    }
    // Each letter reached its own resource.
    const auto calls = controllers().journal("TmxRdRTC");
    // The size is asserted first because the next line indexes the list. Entry 1 is the second
    // read of this test, the counter.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_THAT(calls[1].arguments, ::testing::HasSubstr("letter=C"));
}

TEST_F(DataPathBlockRead, DisplayRegisterAndItsBit) {
    // 77 fits into the lower seven bits, so bit 8 of the register comes from the 0x100 alone.
    ASSERT_EQ(controllers().setDisplay(kPress, 0x100 | 77), TMXSIM_OK);
    Values values;
    ASSERT_EQ(read(tag("001D0000", KDX_TYPE_SIGNED32), values), 0);
    EXPECT_EQ(values.i32(0), 0x100 | 77);
    Values bit;
    ASSERT_EQ(read(tag("001D000008", KDX_TYPE_DIGITAL), bit), 0);
    EXPECT_EQ(bit.u16(2), 1);
}

// The upper 24 bits are a fraction, the low byte is a sign bit and an exponent with 64 added.
// 0xC0000041 is 0.75 * 2^1 = 1.5, and setting 0x80 in the low byte (0xC1) makes it -1.5.
// 0xC8000047 is 0.78125 * 2^7 = 100. A zero word stands for 0.
TEST_F(DataPathBlockRead, FloatsAreConvertedFromFfp) {
    // 1.5, -1.5, 100.0 and 0 in the controller's format.
    ASSERT_EQ(controllers().writeValues(kPress, 'R', 10,
                                        {static_cast<std::int32_t>(0xC0000041u), static_cast<std::int32_t>(0xC00000C1u),
                                         static_cast<std::int32_t>(0xC8000047u), 0}),
              TMXSIM_OK);
    Values values;
    ASSERT_EQ(read(tag("001E0010", KDX_TYPE_FLOAT), values, 4), 0);
    EXPECT_EQ(values.f32(0), 1.5f);
    EXPECT_EQ(values.f32(4), -1.5f);
    EXPECT_EQ(values.f32(8), 100.0f);
    EXPECT_EQ(values.f32(12), 0.0f);
    // One library call for the whole block, on the registers.
    const auto calls = controllers().journal("TmxRdRTC");
    // E is a view of the R registers: the driver reads them as a block and converts the values
    // afterwards, instead of making one call for each float.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].arguments, ::testing::HasSubstr("letter=R"));
}

// Each half byte is one decimal digit, and the top bit of the word is the sign: 0x80000321 gives
// -321. A half byte above nine is not refused but counted with its full value.
TEST_F(DataPathBlockRead, BcdRegistersAreDecoded) {
    // Bytes 21 03 00 80, 99 99 99 00 and a half above nine (0x0A in the lowest digit).
    ASSERT_EQ(
        controllers().writeValues(kPress, 'R', 20, {static_cast<std::int32_t>(0x80000321u), 0x00999999, 0x0000001A}),
        TMXSIM_OK);
    Values values;
    ASSERT_EQ(read(tag("001Z0020", KDX_TYPE_SIGNED32), values, 3), 0);
    EXPECT_EQ(values.i32(0), -321);
    EXPECT_EQ(values.i32(4), 999999);
    EXPECT_EQ(values.i32(8), 20); // 1 * 10 + 10
}

// The leftmost character of the bit string is the flag with the lowest number, so the expected
// values stand in the same order as the text.
TEST_F(DataPathBlockRead, InputsOutputsAndFlags) {
    ASSERT_EQ(controllers().writeBits(kPress, 'F', 0, "10110001"), TMXSIM_OK);
    ASSERT_EQ(controllers().writeBits(kPress, 'I', 5, "1"), TMXSIM_OK);
    Values block;
    ASSERT_EQ(read(tag("001F0000", KDX_TYPE_DIGITAL), block, 8), 0);
    const std::uint16_t expected[] = {1, 0, 1, 1, 0, 0, 0, 1};
    for (std::size_t k = 0; k < 8; ++k) {
        // Each flag takes 16 bits in the buffer, so flag k of the block is at byte offset 2 * k.
        EXPECT_EQ(block.u16(2 * k), expected[k]) << k;
    }
    EXPECT_EQ(block.u16(16), 0xEEEE); // nothing past the block
    Values single;
    ASSERT_EQ(read(tag("001I0005", KDX_TYPE_DIGITAL), single), 0);
    EXPECT_EQ(single.u16(2), 1);
    // A single value fills only the upper half of its 32-bit place; the lower half keeps the
    // filler.
    EXPECT_EQ(single.u16(0), 0xEEEE);
    // The buffer is reused on purpose: offset 2 still holds the 1 of the input, so a 0 there
    // proves that the read has written it.
    ASSERT_EQ(read(tag("001O0005", KDX_TYPE_DIGITAL), single), 0);
    EXPECT_EQ(single.u16(2), 0);
}

// Seconds of the day of a clock record, for comparisons across a second boundary.
int secondsOfDay(int hour, int minute, int second) { return (hour * 60 + minute) * 60 + second; }

TEST_F(DataPathBlockRead, ClockFieldsSingleAndAsBlock) {
    Values year;
    ASSERT_EQ(read(tag("001K0002", KDX_TYPE_UNSIGNED16), year), 0);
    Values time;
    // Index 5 is the hour, followed by minute and second, so one block read delivers a time of day
    // taken at a single moment.
    ASSERT_EQ(read(tag("001K0005", KDX_TYPE_UNSIGNED16), time, 3), 0);
    const auto clock = controllers().clock(kPress);
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(year.u16(2), clock->year);
    const int delivered = secondsOfDay(time.u16(0), time.u16(2), time.u16(4));
    const int now = secondsOfDay(clock->hour, clock->minute, clock->second);
    EXPECT_LE(std::abs(now - delivered) % (24 * 3600), 5);

    // From index 6, four fields: minute and second exist, the two past the eighth are 0.
    Values tail(16);
    ASSERT_EQ(read(tag("001K0006", KDX_TYPE_UNSIGNED16), tail, 4), 0);
    EXPECT_EQ(tail.u16(4), 0);
    EXPECT_EQ(tail.u16(6), 0);
    EXPECT_EQ(tail.u16(8), 0xEEEE);
    // One library call for each of the three reads, whatever the number of fields, including the
    // block that runs past the last field.
    EXPECT_EQ(controllers().journal("TmxRdClock").size(), 3u);
}

TEST_F(DataPathBlockRead, CpuStatusFromTheChannelItsTextNames) {
    ASSERT_EQ(controllers().setCpuStatus(kPress, 2, 0xBEEF), TMXSIM_OK);
    const HostTag status = tag("001S0002", KDX_TYPE_UNSIGNED16);
    // 257 is not a channel that could be connected. The read has to take the channel from the
    // digits of the address text, and the connect line below shows that it arrives at channel 1.
    EXPECT_EQ(status.tag.channel, 257);
    Values values;
    ASSERT_EQ(read(status, values), 0);
    EXPECT_EQ(values.u16(2), 0xBEEF);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: DoBlockRead() Connecting channel 1"));

    // A channel that is no longer defined when the tag is read.
    host_->channel(1).defined = 0;
    tvxsim::clearLog();
    EXPECT_EQ(read(status, values), 1);
    EXPECT_THAT(lines(),
                ElementsAre("KDXLMR01: DoBlockRead() failed Tag '001S0002' channel '1' not defined via init file"));
}

TEST_F(DataPathBlockRead, CpuStatusLinesInReferenceMode) {
    HostDriver &host = start(3, "ADDRESS=CHAR\n");
    const HostTag status = tag("AS0001", KDX_TYPE_UNSIGNED16, &host);
    ASSERT_EQ(controllers().setCpuStatus(kPress, 1, 0x0102), TMXSIM_OK);
    Values values;
    ASSERT_EQ(read(status, values, 1, &host), 0);
    EXPECT_EQ(values.u16(2), 0x0102);
    // The tag text still says 'A', but no channel carries that reference any more. The lookup
    // happens at each read, so the tag that worked a moment ago is now refused.
    host.channel(1).referenceChar = 'Q';
    tvxsim::clearLog();
    EXPECT_EQ(read(status, values, 1, &host), 1);
    EXPECT_THAT(logTextsOf(3), ElementsAre("KDXLMR03: DoBlockRead() failed Tag 'AS0001' Reference char 'A' not found"));
}

// The two items written are 5 and 6 of block 10. In the bit tags the last two digits are the bit:
// "001B00100000631" is block 0010, item 00006, bit 31. Item 6 holds 7, which has bits 0 to 2 set.
TEST_F(DataPathBlockRead, DataBlockItemsAndTheirBits) {
    ASSERT_EQ(controllers().writeItems(kPress, 10, 5, {0xDEADBEEFu, 7u}), TMXSIM_OK);
    Values values;
    ASSERT_EQ(read(tag("001B001000005", KDX_TYPE_UNSIGNED32), values, 2), 0);
    EXPECT_EQ(values.u32(0), 0xDEADBEEFu);
    EXPECT_EQ(values.u32(4), 7u);
    Values bit;
    ASSERT_EQ(read(tag("001B00100000631", KDX_TYPE_DIGITAL), bit), 0); // item 6 = 7: bit 31 is 0
    EXPECT_EQ(bit.u16(2), 0);
    ASSERT_EQ(read(tag("001B00100000600", KDX_TYPE_DIGITAL), bit), 0);
    EXPECT_EQ(bit.u16(2), 1);
}

TEST_F(DataPathBlockRead, ModemStatusTagShowsTheModemState) {
    const HostTag status = tag("002MSTATUS", KDX_TYPE_UNSIGNED16);
    Values values;
    EXPECT_EQ(read(status, values), 0);
    EXPECT_EQ(values.u16(2), 0);
    // The state is set directly in the channel, without a modem call. The second read must deliver
    // the new value, so the status is taken afresh at each read.
    kdx::modemStateOf(host_->channel(2)).store(kdx::MODEM_SAMPLING);
    EXPECT_EQ(read(status, values), 0);
    EXPECT_EQ(values.u16(2), 7);
    // A modem channel is never connected by a read.
    EXPECT_THAT(controllers().journal("TmxConnectChannel"), IsEmpty());
    EXPECT_THAT(lines(), IsEmpty());
}

// These tags pass the address check and are refused only when they are read. Such a refusal logs
// two lines: the specific reason and then a general line with the result code.
TEST_F(DataPathBlockRead, RefusedTags) {
    struct Refusal {
        const char *address;
        std::uint32_t dataType;
        const char *line;
    };
    const Refusal cases[] = {
        {"002MCONNECT", KDX_TYPE_UNSIGNED16, "DoBlockRead() Tag '002MCONNECT' should not be sampled"},
        {"002MACKFLAG", KDX_TYPE_UNSIGNED16, "DoBlockRead() Tag '002MACKFLAG' should not be sampled"},
        {"002MTIMESTAMP12", KDX_TYPE_UNSIGNED16, "DoBlockRead() Tag '002MTIMESTAMP12' should not be sampled"},
        {"001XS0001", KDX_TYPE_SIGNED32, "DoBlockRead() Error, time-stamps status gate '001XS0001' should not be read"},
        {"001XCLOCK", KDX_TYPE_SIGNED32,
         "DoBlockRead() Error, time-stamps clock sync gate '001XCLOCK' should not be read"},
    };
    // With the channel already connected no "Connecting channel" line gets between the expected
    // ones.
    connectChannelOne();
    for (const Refusal &row : cases) {
        SCOPED_TRACE(row.address);
        const HostTag refused = tag(row.address, row.dataType);
        tvxsim::clearLog();
        Values values;
        EXPECT_EQ(read(refused, values), 1);
        EXPECT_THAT(lines(),
                    ElementsAre(std::string("KDXLMR01: ") + row.line,
                                "KDXLMR01: DoBlockRead() failed Tag '" + std::string(row.address) + "' rc: 1"));
    }
    // A modem tag with a sub-letter the parser never gives, and a letter outside the table.
    HostTag forged{"002MQ", KDX_TYPE_UNSIGNED16, {2, 'M' + 'Q' * 256, 2, -1, 32}};
    tvxsim::clearLog();
    Values values;
    EXPECT_EQ(read(forged, values), 1);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: DoBlockRead(): tag '002MQ' - invalid modem tag",
                                     "KDXLMR01: DoBlockRead() failed Tag '002MQ' rc: 1"));
    // A letter without a handler gives no specific reason, so only the general line with the
    // result code is expected.
    HostTag unknown{"001Q0001", KDX_TYPE_SIGNED32, {1, 'Q', 1, -1, 32}};
    tvxsim::clearLog();
    EXPECT_EQ(read(unknown, values), 1);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: DoBlockRead() failed Tag '001Q0001' rc: 1"));
    // All refusals are made before the controller library is called.
    EXPECT_THAT(controllers().journal(), IsEmpty());
}

// The address check does not produce such records, so the read has to test them itself before it
// uses the channel as an index or copies values.
TEST_F(DataPathBlockRead, RecordsTheHostNeverSendsAreRefusedUnread) {
    connectChannelOne();
    // A channel outside the table, a block larger than the work space, no value buffer.
    HostTag outside{"001R0001", KDX_TYPE_SIGNED32, {300, 'R', 1, -1, 32}};
    Values values;
    EXPECT_EQ(read(outside, values), 1);
    HostTag floats = tag("001E0000", KDX_TYPE_FLOAT);
    // The tag is valid and one float would be read; only the count of 5000 leads to the refusal.
    EXPECT_EQ(read(floats, values, 5000), 1);
    // The record is built and sent directly because the read helper works with a value buffer, and
    // this case needs a null pointer. The other fields are valid, so the missing buffer alone
    // causes the refusal.
    KdxBlockRecord record{};
    record.addressText = "001R0001";
    record.tag = tag("001R0001", KDX_TYPE_SIGNED32).tag;
    record.dataType = KDX_TYPE_SIGNED32;
    record.count = 1;
    record.values = nullptr;
    EXPECT_EQ(host_->send(KDX_BLOCK_READ, &record), 1);
    // None of the three records may reach a controller, not even for a read whose result would be
    // thrown away.
    EXPECT_THAT(controllers().journal(), IsEmpty());
}

} // namespace
} // namespace kdxtest
