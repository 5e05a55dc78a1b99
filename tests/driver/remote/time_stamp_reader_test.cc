// The time-stamp buffer reader through KdxMain: what it reads and writes back in the controller,
// its header checks, the local copy, retries, failures and their classes, and the rule that no
// record is lost while a controller keeps appending and the library keeps failing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "remote_fixture.h"

namespace kdxtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Adds only a suite name, from which the stream suite derives. The rings share one layout: items
// 0-7 are the header, with the read pointer in item 2 and the write pointer in item 3, and records
// of 4 items follow from item 8. A pointer names the last item of a record, so a fresh ring has 7
// in both and n records end at 7 + 4n. The size is the last item's number: size 99 holds (99 - 7)
// / 4 = 23 records.
class RemoteTimeStampReader : public RemoteTest {};

// Equal pointers end the read after the header, and as the read pointer does not move, nothing is
// written back. The status gate still gets item 4 of the header, stamped with the current time.
TEST_F(RemoteTimeStampReader, EmptyRingReadsTheHeaderOnlyAndUpdatesTheStatusGate) {
    ASSERT_EQ(controllers().writeItems("Press", 20, 4, {5}), TMXSIM_OK);
    const std::uint32_t status = gate("001XS0020", 5);
    EXPECT_EQ(readStamps("001XR0020"), 0);
    EXPECT_THAT(itemReads(), ElementsAre("first=0 count=8"));
    EXPECT_THAT(itemWrites(), IsEmpty());
    const auto value = tvxsim::gateValue(status);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->value, 5.0);
    EXPECT_EQ(value->stampedNow, 1);
}

// The status gate is separate from the records: its failure costs a log line, while the record's
// 42 is stored and the read pointer moves from 7 to 11.
TEST_F(RemoteTimeStampReader, FailedStoreOfTheStatusGateIsLoggedAndTheReadGoesOn) {
    const std::uint32_t status = gate("001XS0020", 5);
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    tvxsim::failGate("TvxPutGateVal", status, 9);
    ASSERT_EQ(controllers().appendTimeStampNow("Press", 20, 'R', 100, 42), TMXSIM_OK);
    EXPECT_EQ(readStamps("001XR0020"), 0);
    EXPECT_THAT(linesAt(64),
                Contains("KDXLMR01: AutoAnswer() error, updating time-stamps buffer status gate, '001XS0020'"));
    EXPECT_EQ(tvxsim::gateValue(level).value_or(TvxSimValue{}).value, 42.0);
    EXPECT_EQ(header("Press", 20)[2], 11u);
}

// Pointers 7 and 11 lead to one read of items 8-11. The value takes its time from the record, down
// to the milliseconds, not from the read.
TEST_F(RemoteTimeStampReader, OneRecordInAFreshRingIsStoredWithItsOwnTime) {
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    const TmxSimTime when{2024, 3, 5, 12, 34, 56, 789};
    ASSERT_EQ(controllers().appendTimeStamp("Press", 20, 'R', 100, when, 4711), TMXSIM_OK);
    EXPECT_EQ(readStamps("001XR0020"), 0);
    EXPECT_THAT(itemReads(), ElementsAre("first=0 count=8", "first=8 count=4"));
    // Only item 2 is written. The write pointer in item 3 is the controller's, which may have
    // moved it since the header was read; writing it back would undo an append.
    EXPECT_THAT(itemWrites(), ElementsAre("first=2 count=1"));
    EXPECT_EQ(header("Press", 20)[2], 11u);
    const auto value = tvxsim::gateValue(level);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->value, 4711.0);
    EXPECT_EQ(value->unixSeconds, localSeconds(2024, 3, 5, 12, 34, 56));
    EXPECT_EQ(value->milliseconds, 789);
    EXPECT_EQ(value->mode, 2u);
}

// From read pointer 95 to write pointer 15 the unread records run over the ring's end. Fetching
// items 96-99 before 8-15 keeps them in the order they were written.
TEST_F(RemoteTimeStampReader, WrappedRingIsReadInTwoPartsAndLoggedInOrder) {
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    auto record = [](std::uint32_t value) { return PlcRecord{'R', 100, 120000000, 240101, value}; };
    layRing("Press", 20, kRingSize, 95, 15, {{96, record(1)}, {8, record(2)}, {12, record(3)}});
    EXPECT_EQ(readStamps("001XR0020"), 0);
    EXPECT_THAT(itemReads(), ElementsAre("first=0 count=8", "first=96 count=4", "first=8 count=8"));
    std::vector<double> values;
    for (const TvxSimValue &value : tvxsim::gateHistory(level)) values.push_back(value.value);
    EXPECT_THAT(values, ElementsAre(1.0, 2.0, 3.0));
    EXPECT_EQ(header("Press", 20)[2], 15u);
}

// A read pointer of 8 is taken like 7, although it ends no record. Counting on from it would start
// at item 9 and split the records. The write-back then puts the pointer on a record's end, 15.
TEST_F(RemoteTimeStampReader, ReadPointerOfEightStandsBeforeTheRecordAtItemEight) {
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    auto record = [](std::uint32_t value) { return PlcRecord{'R', 100, 120000000, 240101, value}; };
    layRing("Press", 20, kRingSize, 8, 15, {{8, record(1)}, {12, record(2)}});
    EXPECT_EQ(readStamps("001XR0020"), 0);
    EXPECT_THAT(itemReads(), ElementsAre("first=0 count=8", "first=8 count=8"));
    std::vector<double> values;
    for (const TvxSimValue &value : tvxsim::gateHistory(level)) values.push_back(value.value);
    EXPECT_THAT(values, ElementsAre(1.0, 2.0));
    EXPECT_EQ(header("Press", 20)[2], 15u);
}

TEST_F(RemoteTimeStampReader, FaultyHeadersAreRefusedAndNothingIsWritten) {
    struct Case {
        std::vector<std::uint32_t> head; // items 0-3
        std::string line;
    };
    // Item 0 holds the version in its low byte and the type above it: 10 | 2 << 8 is version 10,
    // type 2. The pointers 103 and 100 lie beyond size 99. The pointers 13 and 14 are inside the
    // ring but end no record, since 6 and 7 items past item 7 are no multiples of 4.
    const std::vector<Case> cases = {
        {{10 | 2 << 8, 99, 7, 7}, "ReadTimeStamps() ERROR, wrong buffer type in PLC (type 2)"},
        {{9 | 1 << 8, 99, 7, 7}, "ReadTimeStamps() ERROR, wrong buffer version in PLC (version 9)"},
        {{10 | 1 << 8, 99, 7, 103}, "ReadTimeStamps() ERROR, corrupted information in buffer header"},
        {{10 | 1 << 8, 99, 100, 7}, "ReadTimeStamps() ERROR, corrupted information in buffer header"},
        {{10 | 1 << 8, 99, 13, 15}, "ReadTimeStamps() ERROR, corrupted last read pointer in buffer, 13"},
        {{10 | 1 << 8, 99, 11, 14}, "ReadTimeStamps() ERROR, corrupted last write pointer in buffer, 14"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(controllers().writeItems("Press", 20, 0, c.head), TMXSIM_OK);
        clearTraces();
        EXPECT_EQ(readStamps("001XR0020"), 1);
        EXPECT_THAT(lines(),
                    ElementsAre("KDXLMR01: " + c.line, "KDXLMR01: DoBlockRead() failed Tag '001XR0020' rc: 1"));
        EXPECT_THAT(itemWrites(), IsEmpty());
    }
}

// The copy belongs to the driver object and serves the reads of different blocks, so its size
// follows the largest ring read so far.
TEST_F(RemoteTimeStampReader, LocalCopyGrowsToTheBlockNeverShrinksAndEndsWithTheDriver) {
    EXPECT_EQ(readStamps("001XR0023"), 0); // size 40
    EXPECT_EQ(host_->object().timeStampItemCount, 64u);
    EXPECT_EQ(readStamps("001XR0021"), 0); // size 2000
    // The size is the number of the last item, so items 0-2000 need room for 2001.
    EXPECT_EQ(host_->object().timeStampItemCount, 2001u);
    EXPECT_EQ(readStamps("001XR0020"), 0);
    EXPECT_EQ(host_->object().timeStampItemCount, 2001u);

    // A header beyond any data block is refused, not allocated.
    ASSERT_EQ(controllers().writeItems("Press", 22, 0, {10 | 1 << 8, 70000, 7, 7}), TMXSIM_OK);
    clearTraces();
    EXPECT_EQ(readStamps("001XR0022"), 1);
    // The line gives bytes: 70000 + 1 items of 4 bytes each are 280004. The refusal leaves the
    // copy of 2001 items in place.
    EXPECT_THAT(lines(), Contains("KDXLMR01: ReadTimeStamps() ERROR, reallocating time-stamps buffer, size 280004"));
    EXPECT_EQ(host_->object().timeStampItemCount, 2001u);

    EXPECT_EQ(host_->end(), 0);
    EXPECT_EQ(host_->object().timeStampBuffer, nullptr);
    EXPECT_EQ(host_->object().timeStampItemCount, 0u);
}

// A library call gets up to three tries. The header succeeds on its second and the write-back on
// its third. A further try repeats that call alone, so the record is read once and stored once.
TEST_F(RemoteTimeStampReader, ASingleFailedCallIsTriedAgain) {
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    ASSERT_EQ(controllers().appendTimeStampNow("Press", 20, 'R', 100, 7), TMXSIM_OK);
    controllers().injectStatus("TmxRdDBItem", 4, 1);
    controllers().injectStatus("TmxWrDBItem", 4, 2);
    EXPECT_EQ(readStamps("001XR0020"), 0);
    EXPECT_THAT(itemReads(), ElementsAre("first=0 count=8", "first=0 count=8", "first=8 count=4"));
    EXPECT_THAT(itemWrites(), ElementsAre("first=2 count=1", "first=2 count=1", "first=2 count=1"));
    EXPECT_EQ(header("Press", 20)[2], 11u);
    EXPECT_EQ(tvxsim::gateHistory(level).size(), 1u);
}

// For records, a short count with status 0 is no error. What arrived is handed on in whole records
// and the read pointer moves past these only, so the third record waits for the next read.
TEST_F(RemoteTimeStampReader, AShortReadHandsOnTheWholeRecordsItDeliveredAndNoMore) {
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    for (std::uint32_t value : {1u, 2u, 3u}) {
        ASSERT_EQ(controllers().appendTimeStampNow("Press", 20, 'R', 100, value), TMXSIM_OK);
    }
    controllers().injectStatus("TmxRdDBItem", 0, 1);         // the header as it is
    controllers().injectStatus("TmxRdDBItem", 0, 1, {}, -4); // then 8 of the 12 record items
    EXPECT_EQ(readStamps("001XR0020"), 0);
    // A repeated try asks for the count the library left.
    EXPECT_THAT(itemReads(), ElementsAre("first=0 count=8", "first=8 count=12", "first=8 count=8", "first=8 count=8"));
    EXPECT_EQ(header("Press", 20)[2], 15u);
    EXPECT_EQ(tvxsim::gateHistory(level).size(), 2u);

    EXPECT_EQ(readStamps("001XR0020"), 0);
    EXPECT_EQ(header("Press", 20)[2], 19u);
    std::vector<double> values;
    for (const TvxSimValue &value : tvxsim::gateHistory(level)) values.push_back(value.value);
    EXPECT_THAT(values, ElementsAre(1.0, 2.0, 3.0));
}

// For the header, a short count is an error even with status 0. The read pointer is not written,
// so the record stays in the ring.
TEST_F(RemoteTimeStampReader, AHeaderDeliveredWithoutItsPointersIsNotTrusted) {
    ASSERT_EQ(controllers().appendTimeStampNow("Press", 20, 'R', 100, 1), TMXSIM_OK);
    controllers().injectStatus("TmxRdDBItem", 0, 1, {}, -4);
    EXPECT_EQ(readStamps("001XR0020"), 1);
    EXPECT_THAT(lines(), Contains("KDXLMR01: ReadTimeStamps() failed to read header, 4 of 8 items delivered"));
    EXPECT_THAT(itemWrites(), IsEmpty());
}

// The status decides the result: 2 for 6, 8 and 29, and 1 for the others listed. On a modem
// channel status 6 also closes the line, as the next test but one shows.
TEST_F(RemoteTimeStampReader, LibraryFailuresAreClassifiedByTheirStatus) {
    struct Case {
        const char *function;
        int status;
        std::uint16_t result;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"TmxRdDBItem", 1, 1, "failed to read header, TMX: NAK response."},
        {"TmxRdDBItem", 5, 1, "failed to read header, TMX: Bad connection R410->TMX6."},
        {"TmxRdDBItem", 10, 1, "failed to read header, TMX: Bad parameter."},
        {"TmxRdDBItem", 44, 1, "failed to read header, TMX: Fatal internal error."},
        {"TmxRdDBItem", 6, 2, "failed to read header, TMX: No response."},
        {"TmxRdDBItem", 29, 2, "failed to read header, TMX: Block not defined."},
        {"TmxWrDBItem", 8, 2, "failed to write read-pointer, TMX: Carrier detect (DCD) lost."},
        {"TmxWrDBItem", 4, 1, "failed to write read-pointer, TMX: Invalid response."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.status));
        ASSERT_EQ(controllers().appendTimeStampNow("Press", 20, 'R', 100, 1), TMXSIM_OK);
        const std::uint32_t before = header("Press", 20)[2];
        clearTraces();
        controllers().injectStatus(c.function, c.status, 3);
        EXPECT_EQ(readStamps("001XR0020"), c.result);
        EXPECT_THAT(lines(), Contains("KDXLMR01: ReadTimeStamps() " + c.line));
        // Not a modem channel: nothing is hung up.
        EXPECT_THAT(lines(), Not(Contains(testing::HasSubstr("COMERR"))));
        // After a failed write-back the record is already stored but the pointer has not moved, so
        // the next read delivers that record again.
        EXPECT_EQ(header("Press", 20)[2], before);
        controllers().clearInjections();
        ASSERT_EQ(readStamps("001XR0020"), 0); // empties the ring for the next case
    }
}

// Records are handed on only when the last part has arrived. Otherwise a failing second part would
// leave the pointer unmoved and the next read would store the first part twice.
TEST_F(RemoteTimeStampReader, ReadFailuresOfEachPartHandNothingOn) {
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    auto record = [](std::uint32_t value) { return PlcRecord{'R', 100, 120000000, 240101, value}; };
    struct Case {
        std::uint32_t readPointer, writePointer;
        std::vector<std::pair<std::uint32_t, PlcRecord>> records;
        int passing; // calls that answer normally before the failing ones
        std::string line;
    };
    // Pointers 7 and 15 give one part, items 8-15. Pointers 95 and 11 give two, items 96-99 and
    // 8-11. The header takes the first passing call, so 1 makes the first record read fail and 2
    // the second part.
    const std::vector<Case> cases = {
        {7, 15, {{8, record(1)}, {12, record(2)}}, 1, "failed to read time-stamps, TMX: "},
        {95, 11, {{96, record(1)}, {8, record(2)}}, 1, "failed to read 1st part time-stamps, TMX: "},
        {95, 11, {{96, record(1)}, {8, record(2)}}, 2, "failed to read 2nd part time-stamps, TMX: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        layRing("Press", 20, kRingSize, c.readPointer, c.writePointer, c.records);
        clearTraces();
        controllers().injectStatus("TmxRdDBItem", 0, static_cast<std::uint32_t>(c.passing));
        controllers().injectStatus("TmxRdDBItem", 4, 3);
        EXPECT_EQ(readStamps("001XR0020"), 1);
        EXPECT_THAT(lines(), Contains("KDXLMR01: ReadTimeStamps() " + c.line + "Invalid response."));
        EXPECT_THAT(itemWrites(), IsEmpty());
        EXPECT_TRUE(tvxsim::gateHistory(level).empty());
        controllers().clearInjections();
    }
}

// The read itself returns 2 and a thread closes the modem, so the test waits for that thread's
// last line before it checks the order of the lines and the modem's state.
TEST_F(RemoteTimeStampReader, LostLineOnAModemChannelIsHungUpOnAThreadOfItsOwn) {
    Values values;
    ASSERT_EQ(write(tag("002MCONNECT", 0), values), 0);
    ASSERT_TRUE(tvxsim::waitUntil([&] { return kdx::modemStateOf(host_->channel(2)).load() == kdx::MODEM_CONNECTED; }));
    clearTraces();
    controllers().injectStatus("TmxRdDBItem", 6, 3);
    EXPECT_EQ(readStamps("002XR0020"), 2);
    ASSERT_TRUE(tvxsim::waitForLogLine("KDXLMR01: DisonnectThread() Disonnected [OK]"));
    EXPECT_TRUE(tvxsim::logHasSequence({"KDXLMR01: ReadTimeStamps() failed to read header, TMX: No response.",
                                        "KDXLMR01: COMERR read time-stamps, closing modem to station 2",
                                        "KDXLMR01: DisonnectThread() Started"}));
    EXPECT_TRUE(tvxsim::waitUntil([&] { return kdx::modemStateOf(host_->channel(2)).load() == kdx::MODEM_IDLE; }));
    EXPECT_FALSE(kdx::isConnected(host_->channel(2)));
}

// Record 100 finds its gate by a name with five digits, record 101 by one with four. A lookup in
// one form alone would leave one of the two gates without its value.
TEST_F(RemoteTimeStampReader, LongAddressingReadsFiveDigitsAndFindsGatesInBothForms) {
    HostDriver &longHost = start(3, "ENABLE_LONG_ADDRESSING=YES\n");
    const std::uint32_t status = gate("001XS00020", 5, &longHost);
    const std::uint32_t five = gate("001R00100", KDX_TYPE_SIGNED32, &longHost);
    const std::uint32_t four = gate("001R0101", KDX_TYPE_SIGNED32, &longHost);
    ASSERT_EQ(controllers().writeItems("Press", 20, 4, {3}), TMXSIM_OK);
    ASSERT_EQ(controllers().appendTimeStampNow("Press", 20, 'R', 100, 1), TMXSIM_OK);
    ASSERT_EQ(controllers().appendTimeStampNow("Press", 20, 'R', 101, 2), TMXSIM_OK);
    EXPECT_EQ(readStamps("001XR00020", &longHost), 0);
    EXPECT_EQ(tvxsim::gateValue(status).value_or(TvxSimValue{}).value, 3.0);
    EXPECT_EQ(tvxsim::gateValue(five).value_or(TvxSimValue{}).value, 1.0);
    EXPECT_EQ(tvxsim::gateValue(four).value_or(TvxSimValue{}).value, 2.0);
    EXPECT_EQ(header("Press", 20)[2], 15u);
}

// The cost depends on the step that needs the function. Without the read call nothing is fetched.
// Without the write call the records are logged first, then the write-back fails the read. Without
// the float conversion one record is dropped with a log line and the result is still 0.
TEST_F(RemoteTimeStampReader, AMissingLibraryFunctionIsLookedUpOnceAndCostsTheRead) {
    // Variants keep a state of their own: they find this plant when they start.
    loadPlant("[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\nTimeStamps20=99\nDB20.3=15\nDB20.8=" +
              std::to_string('R' << 16 | 100) + ",120000000,240101,5," + std::to_string('P' << 16 | 12) +
              ",120000000,240101," + std::to_string(0xC0000041u) + "\n");
    struct Case {
        const char *variant;
        std::int32_t result;
        std::vector<std::string> normal; // level 32, after "KDXLMRnn: "
        std::vector<std::string> detail; // level 64
    };
    // A record's first item has the type above bit 16 and the gate number below: 'R' with 100
    // leads to gate 001R0100, 'P' with 12 to 001E0012. The last variant gets the second gate
    // defined, so that its record reaches the conversion.
    const std::vector<Case> cases = {
        {"missing-TmxRdDBItem",
         1,
         {"DoBlockRead() Connecting channel 1", "ReadDBItem() Failed to get TmxRdDBItem() address ",
          "DoBlockRead() failed Tag '001XR0020' rc: 1"},
         {}},
        {"missing-TmxWrDBItem",
         1,
         {"DoBlockRead() Connecting channel 1", "WriteDBItem() Failed to get TmxWrDBItem() address ",
          "DoBlockRead() failed Tag '001XR0020' rc: 1"},
         {"LogRecord() gate '001R0100' not defined", "LogRecord() gate '001E0012' not defined"}},
        {"missing-TmxFFPToA",
         0,
         {"DoBlockRead() Connecting channel 1", "FFP_To_A() Failed to get TmxFFPToA() address "},
         {"LogRecord() gate '001R0100' not defined", "LogRecord() illegal float (FFP) value in record"}},
    };
    std::uint32_t number = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        HostDriver &host = startOnVariant(number++, c.variant);
        if (std::string(c.variant) == "missing-TmxFFPToA") gate("001E0012", 3, &host);
        clearTraces();
        EXPECT_EQ(readStamps("001XR0020", &host), c.result);
        auto prefixed = [&](const std::vector<std::string> &texts) {
            std::vector<std::string> lines;
            for (const std::string &text : texts) lines.push_back(host.prefix() + text);
            return lines;
        };
        // Whole lists are compared, so a second lookup of the missing function would show as one
        // more line.
        EXPECT_EQ(linesAt(32, &host), prefixed(c.normal));
        EXPECT_EQ(linesAt(64, &host), prefixed(c.detail));
    }
}

// Events keep arriving while two host threads read the same driver object and the library
// keeps failing as the rules of each round say.
struct Rule {
    const char *function;
    int status;
    std::uint32_t calls;
    // Added to the item count the call hands back: -4 turns 12 items into 8, and 0 leaves the
    // count alone.
    int countChange;
};

// One thread appends events and two read, one of which sets failures as it goes. Each event
// carries its number as value and a time computed from it, so the gate's history alone shows lost,
// repeated or wrongly timed events.
class RemoteTimeStampStream : public RemoteTimeStampReader {
protected:
    // About thirteen times the 23 records that the ring holds, so the pointers wrap again and
    // again.
    static constexpr std::uint32_t kEvents = 300;

    // Event k lies k seconds after the start of 2024, with k * 7 % 1000 milliseconds: event 61 is
    // 00:01:01.427. A value stored with a neighbour's time is therefore noticed.
    static TmxSimTime timeOf(std::uint32_t k) {
        return TmxSimTime{2024,
                          1,
                          1 + static_cast<int>(k / 86400),
                          static_cast<int>(k / 3600 % 24),
                          static_cast<int>(k / 60 % 60),
                          static_cast<int>(k % 60),
                          static_cast<int>(k * 7 % 1000)};
    }

    // How often each event reached the gate, each with its own time (checked here).
    std::map<std::uint32_t, int> stream(const std::vector<std::vector<Rule>> &rounds) {
        const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
        const HostTag stamps = tag("001XR0020", KDX_TYPE_UNSIGNED32);
        std::atomic<bool> appended{false};
        std::atomic<bool> appenderFailed{false};
        // A full ring loses nothing: the append is tried again until a read has made room, and the
        // thread gives up only when the wait runs out.
        std::thread appender([&] {
            for (std::uint32_t k = 0; k < kEvents && !appenderFailed; ++k) {
                const TmxSimTime when = timeOf(k);
                if (!tvxsim::waitUntil([&] {
                        return controllers().appendTimeStamp("Press", 20, 'R', 100, when, k) != TMXSIM_RING_FULL;
                    })) {
                    appenderFailed = true;
                }
            }
            // Set after a failure too, since both readers loop until they see it.
            appended = true;
        });
        // Sets no rules of its own, but an injection names a function and not a thread, so these
        // reads can meet the failures as well.
        std::thread plain([&] {
            Values values;
            while (!appended) read(stamps, values);
        });
        std::size_t round = 0;
        while (!appended) {
            for (const Rule &rule : rounds[round++ % rounds.size()]) {
                controllers().injectStatus(rule.function, rule.status, rule.calls, {}, rule.countChange);
            }
            Values values;
            read(stamps, values);
        }
        appender.join();
        plain.join();
        EXPECT_FALSE(appenderFailed);
        controllers().clearInjections();
        // Equal pointers after a read with result 0 mean that the ring is empty and the history
        // can be judged.
        EXPECT_TRUE(tvxsim::waitUntil([&] {
            Values values;
            if (read(stamps, values) != 0) return false;
            const auto head = header("Press", 20);
            return head[2] == head[3];
        }));

        std::map<std::uint32_t, int> seen;
        for (const TvxSimValue &value : tvxsim::gateHistory(level)) {
            const auto k = static_cast<std::uint32_t>(value.value);
            EXPECT_LT(k, kEvents);
            const TmxSimTime when = timeOf(k);
            EXPECT_EQ(value.unixSeconds,
                      localSeconds(when.year, when.month, when.day, when.hour, when.minute, when.second))
                << "event " << k;
            EXPECT_EQ(value.milliseconds, when.millisecond) << "event " << k;
            ++seen[k];
        }
        return seen;
    }
};

// Failed and short reads: a leading rule of status 0 lets the header read pass, so that the next
// rule meets the records.
const std::vector<std::vector<Rule>> kReadFaults = {
    {},
    {{"TmxRdDBItem", 4, 1, 0}},
    {{"TmxRdDBItem", 4, 3, 0}},
    {{"TmxRdDBItem", 0, 1, -4}},
    {{"TmxRdDBItem", 0, 1, 0}, {"TmxRdDBItem", 0, 1, -4}},
    {{"TmxRdDBItem", 0, 1, 0}, {"TmxRdDBItem", 0, 3, -5}},
    {{"TmxRdDBItem", 0, 1, 0}, {"TmxRdDBItem", 4, 3, 0}},
    {{"TmxRdDBItem", 1, 2, 6}},
    {{"TmxRdDBItem", 6, 3, 0}},
    {{"TmxRdDBItem", 0, 2, -100}},
};

// These faults strike before the read pointer is written, so a failed read is simply made again.
// With numbers below 300 only, 300 different ones mean that none is missing.
TEST_F(RemoteTimeStampStream, EveryEventIsStoredExactlyOnceWhenReadsFail) {
    const std::map<std::uint32_t, int> seen = stream(kReadFaults);
    EXPECT_EQ(seen.size(), kEvents);
    for (const auto &[k, times] : seen) {
        EXPECT_EQ(times, 1) << "event " << k;
    }
}

// Records are stored before the pointer is written back. In the reverse order, a failure between
// the two steps would lose records instead of repeating them.
TEST_F(RemoteTimeStampStream, AFailedWriteBackRepeatsRecordsButLosesNone) {
    std::vector<std::vector<Rule>> rounds = kReadFaults;
    rounds.push_back({{"TmxWrDBItem", 4, 1, 0}});
    rounds.push_back({{"TmxWrDBItem", 10, 3, 0}});
    const std::map<std::uint32_t, int> seen = stream(rounds);
    EXPECT_EQ(seen.size(), kEvents);
    // Each failed write-back repeats at most the ring's records.
    std::size_t repeats = 0;
    for (const auto &[k, times] : seen) repeats += static_cast<std::size_t>(times - 1);
    std::size_t failedWriteBacks = 0;
    for (const std::string &line : logTexts()) {
        if (line.find("ReadTimeStamps() failed to write read-pointer") != std::string::npos) ++failedWriteBacks;
    }
    // (99 - 7) / 4 = 23 records fit in the ring, so two failed write-backs allow at most 46
    // repeats.
    EXPECT_LE(repeats, failedWriteBacks * ((kRingSize - 7) / 4));
}

} // namespace
} // namespace kdxtest
