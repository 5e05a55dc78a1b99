// Record logging through KdxMain: records laid into a controller's ring become values of the
// gates they name, with their own time; each failure costs that record only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;

// Runs the whole path in each test: the records are written to the simulated controller, a read of
// the ring's tag makes the driver fetch them, and the gates show what arrived.
class RemoteRecordLogger : public RemoteTest {
protected:
    // Lays the records from item 8 on into ring 20 of Press and reads it once; expects the read
    // pointer past all of them afterwards.
    void readRecords(const std::vector<PlcRecord> &records, const std::string &address = "001XR0020",
                     HostDriver *host = nullptr) {
        // A record takes four items. Two records lie at items 8 and 12, which leaves item at 16
        // and the write pointer at 15. The read pointer starts at 7, so each pointer names the
        // last item dealt with, not the next one.
        std::vector<std::pair<std::uint32_t, PlcRecord>> placed;
        std::uint32_t item = 8;
        for (const PlcRecord &record : records) {
            placed.emplace_back(item, record);
            item += 4;
        }
        layRing("Press", 20, kRingSize, 7, item - 1, placed);
        clearTraces();
        // The read succeeds even when single records are rejected, and the read pointer passes
        // those as well, so they are not fetched again.
        EXPECT_EQ(readStamps(address, host), 0);
        EXPECT_EQ(header("Press", 20)[2], item - 1);
    }
    // A gate without a value fails the test but does not stop it; -1.0 then only keeps the
    // comparison going.
    static double valueOf(std::uint32_t gate) {
        const auto value = tvxsim::gateValue(gate);
        EXPECT_TRUE(value.has_value());
        return value ? value->value : -1.0;
    }
};

// Time of day is written as HHMMSSmmm and the date as YYMMDD, so these two mean noon on 1 January
// 2024.
constexpr std::uint32_t kNoon = 120000000;
constexpr std::uint32_t kDay = 240101;

TEST_F(RemoteRecordLogger, EachDataTypeGoesToItsGateWithItsValue) {
    struct Case {
        char type;
        std::string address;
        std::uint8_t dataType;
        std::uint32_t item3;
        double expected;
    };
    // 0xFFFFFFFB is read as signed and gives -5. Of 65536 the low 16 bits are 0, of 0x10001 they
    // are 1. In 0xC0000041 the mantissa 0xC00000 is 0.75 and the exponent byte 0x41 means 2 to the
    // power of 1, which makes 1.5. The P record's gate has the letter E in its address.
    const std::vector<Case> cases = {
        {'C', "001C0005", 5, 70000, 70000.0},   {'R', "001R0006", 4, 0xFFFFFFFBu, -5.0},
        {'T', "001T0007", 5, 9, 9.0},           {'F', "001F0008", 6, 65536, 0.0}, // only the low 16 bits count
        {'I', "001I0009", 6, 1, 1.0},           {'O', "001O0010", 6, 0x10001, 1.0},
        {'P', "001E0011", 3, 0xC0000041u, 1.5}, // FFP 1.5 into the float register of that number
    };
    std::vector<PlcRecord> records;
    std::vector<std::uint32_t> gates;
    for (const Case &c : cases) {
        gates.push_back(gate(c.address, c.dataType));
        // The gate number is the decimal part after the letter: 001C0005 gives 5.
        records.push_back({c.type, static_cast<std::uint16_t>(std::stoi(c.address.substr(4))), kNoon, kDay, c.item3});
    }
    readRecords(records);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        EXPECT_EQ(valueOf(gates[k]), cases[k].expected) << cases[k].address;
    }
}

TEST_F(RemoteRecordLogger, TheRecordsTimeIsLocalTimeWithTwoDigitYearsAroundFifty) {
    struct Case {
        std::uint32_t timeOfDay, date;
        std::int64_t seconds;
        std::uint16_t milliseconds;
    };
    // 123456789 is 12:34:56.789 and 50607 is 7 June 2005, its leading zero lost in the number.
    // Year 49 becomes 2049 and year 50 becomes 1950. In 51307 month 13 of 2005 turns into January
    // 2006.
    const std::vector<Case> cases = {
        {123456789, 50607, localSeconds(2005, 6, 7, 12, 34, 56), 789},
        {0, 991231, localSeconds(1999, 12, 31, 0, 0, 0), 0},
        {235959999, 491231, localSeconds(2049, 12, 31, 23, 59, 59), 999},
        {101010010, 500101, localSeconds(1950, 1, 1, 10, 10, 10), 10},
        {80000000, 51307, localSeconds(2006, 1, 7, 8, 0, 0), 0}, // month 13 is normalised
    };
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    std::vector<PlcRecord> records;
    // All records go to one gate, so its history holds them in the order of the table.
    for (const Case &c : cases) records.push_back({'R', 100, c.timeOfDay, c.date, 1});
    readRecords(records);
    const std::vector<TvxSimValue> history = tvxsim::gateHistory(level);
    ASSERT_EQ(history.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].date);
        EXPECT_EQ(history[k].unixSeconds, cases[k].seconds);
        EXPECT_EQ(history[k].milliseconds, cases[k].milliseconds);
        // The value must carry the record's own time and not the moment it was put into the gate.
        EXPECT_EQ(history[k].stampedNow, 0);
    }
}

TEST_F(RemoteRecordLogger, RecordsWithoutAGateOrValueAreSkippedWithTheirLines) {
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    const std::uint32_t odd = gate("001Q0006", KDX_TYPE_SIGNED32);
    const std::uint32_t real = gate("001E0012", 3);
    // The good record comes last on purpose: its value 4 proves that the four before it did not
    // end the run.
    readRecords({
        {'R', 200, kNoon, kDay, 1},         // no such gate
        {'Q', 5, kNoon, kDay, 2},           // unknown type, no gate either
        {'Q', 6, kNoon, kDay, 3},           // unknown type: its gate gets nothing
        {'P', 12, kNoon, kDay, 0x00000001}, // not a valid FFP word
        {'R', 100, kNoon, kDay, 4},
    });
    // The type is checked before the gate is looked up, so the record for Q 5 leaves two lines and
    // the one for Q 6 only the first. 81 is the character code of Q.
    EXPECT_THAT(linesAt(64), ElementsAre("KDXLMR01: LogRecord() gate '001R0200' not defined",
                                         "KDXLMR01: LogRecord() unsupported data type in record (81, Q)",
                                         "KDXLMR01: LogRecord() gate '001Q0005' not defined",
                                         "KDXLMR01: LogRecord() unsupported data type in record (81, Q)",
                                         "KDXLMR01: LogRecord() illegal float (FFP) value in record"));
    EXPECT_FALSE(tvxsim::gateValue(odd).has_value());
    EXPECT_FALSE(tvxsim::gateValue(real).has_value());
    EXPECT_EQ(valueOf(level), 4.0);
}

TEST_F(RemoteRecordLogger, KernelFailuresCostTheirRecordOnly) {
    const std::uint32_t level = gate("001R0100", KDX_TYPE_SIGNED32);
    const std::uint32_t other = gate("001R0101", KDX_TYPE_SIGNED32);
    tvxsim::failGate("TvxPutGateVal", level, 7);
    // The first look-up is the status gate's, which passes a failure over silently.
    tvxsim::failNext("TvxGetGateIdByAddressStr", 9, 2);
    // The second failing look-up hits the first record, and the second record fails at its gate.
    // Only the third gets through, so gate 001R0101 ends at 3 and never held 1.
    readRecords({{'R', 101, kNoon, kDay, 1}, {'R', 100, kNoon, kDay, 2}, {'R', 101, kNoon, kDay, 3}});
    EXPECT_THAT(linesAt(64), ElementsAre("KDXLMR01: LogRecord() ERROR, TvxGetGateIdByAddressStr('001R0101'), rc 9"));
    EXPECT_THAT(linesAt(32), testing::Contains("KDXLMR01: LogRecord() ERROR, TvxPutGateVal('001R0100') failed, rc 7"));
    EXPECT_FALSE(tvxsim::gateValue(level).has_value());
    EXPECT_EQ(valueOf(other), 3.0);
}

TEST_F(RemoteRecordLogger, SingleReferenceCharacterModeNamesGatesByTheChannelsCharacter) {
    // In this mode addresses start with k in place of the channel number 001. The gates are
    // defined for this host, as they belong to a driver by its number.
    HostDriver &charHost = start(2, "ADDRESS=CHAR\n", "[Ch012]\nRef=k\nOlanStation=1\n");
    const std::uint32_t status = gate("kXS0020", 5, &charHost);
    const std::uint32_t level = gate("kR0012", KDX_TYPE_SIGNED32, &charHost);
    // Item 4 is what the status gate receives. Laying the ring writes items 0 to 3 and from 8 on,
    // so this 6 survives.
    ASSERT_EQ(controllers().writeItems("Press", 20, 4, {6}), TMXSIM_OK);
    readRecords({{'R', 12, kNoon, kDay, 77}}, "kXR0020", &charHost);
    EXPECT_EQ(valueOf(level), 77.0);
    EXPECT_EQ(valueOf(status), 6.0);
}

} // namespace
} // namespace kdxtest
