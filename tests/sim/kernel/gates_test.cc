// The gate database: enumeration, definitions, holes, flags, address look-up, conversion and
// stored values.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "platform/clock.h"

namespace {

// Defines gates and holes through the simulator's host side, then reads, flags, looks up, converts
// and writes them through the kernel's client calls. Ids are handed out in order of definition
// starting at 0, and a hole takes an id without being a gate, so many tests place one to shift the
// ids or to check for the "no gate" answer. Written values go into a bounded history per gate,
// whose last entry is the current value. The fixture's reset gives each test an empty gate list
// and the system clock.
TEST_F(KernelTest, GateCountIncludesHolesAndClearsTheExtraOutputs) {
    tvxsim::defineGate("a", 1, 0, "001R0001", 4);
    tvxsim::defineHole();
    tvxsim::defineGate("b", 1, 0, "001R0002", 4);
    // The outputs start at nonzero values, so the zeros checked below must have been written by
    // the call.
    std::uint32_t count = 0, extra1 = 11, extra2 = 22, extra3 = 33;
    ASSERT_EQ(TvxGetGateCount(client, &count, &extra1, &extra2, &extra3), TVX_OK);
    // Two gates and one hole make three: the count covers the whole range of ids, and a caller
    // walking it has to expect ids without a gate.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(extra1, 0u);
    EXPECT_EQ(extra2, 0u);
    EXPECT_EQ(extra3, 0u);
    // The three extra outputs may be null, but the count itself may not.
    EXPECT_EQ(TvxGetGateCount(client, &count, nullptr, nullptr, nullptr), TVX_OK);
    EXPECT_EQ(TvxGetGateCount(client, nullptr, nullptr, nullptr, nullptr), TVXSIM_BAD_ARGUMENT);
}

TEST_F(KernelTest, GateDefinitionIsFilledAndHolesAnswerNoGate) {
    // The hole gets id 0 and the gate id 1, which makes 2 the first id past the end.
    const auto hole = tvxsim::defineHole();
    const auto gate = tvxsim::defineGate("Tank level", 1, 2, "003E0010", 3);
    GateDefinition definition;
    // With no zero bytes beforehand, the terminators of both texts have to come from the call.
    std::memset(&definition, 0x55, sizeof definition);
    ASSERT_EQ(TvxGetGateDef(client, gate, &definition), TVX_OK);
    EXPECT_STREQ(definition.name, "Tank level");
    EXPECT_EQ(definition.kind, 1);
    EXPECT_EQ(definition.driverIndex, 2);
    EXPECT_STREQ(definition.address, "003E0010");

    EXPECT_EQ(TvxGetGateDef(client, hole, &definition), TVX_NO_GATE);
    EXPECT_EQ(TvxGetGateDef(client, 2, &definition), TVX_NO_GATE) << "beyond the last id";
    EXPECT_EQ(TvxGetGateDef(client, 0xFFFFFFFFu, &definition), TVX_NO_GATE);
    EXPECT_EQ(TvxGetGateDef(client, gate, nullptr), TVXSIM_BAD_ARGUMENT);
}

TEST_F(KernelTest, LongGateTextsAreCutToTheirFieldsWithoutTouchingWhatFollows) {
    // The guard bytes need no alignment, so they begin right after the definition, and a write
    // past its end changes them.
    struct Guarded {
        GateDefinition definition;
        unsigned char guard[32];
    } out;
    std::memset(&out, 0x55, sizeof out);
    const auto gate = tvxsim::defineGate(std::string(400, 'N'), 1, 0, std::string(400, 'A'), 4);
    ASSERT_EQ(TvxGetGateDef(client, gate, &out.definition), TVX_OK);
    // Of 400 characters the name keeps 163 and the address 155, each followed by a terminator.
    EXPECT_EQ(std::string(out.definition.name), std::string(163, 'N'));
    EXPECT_EQ(std::string(out.definition.address), std::string(155, 'A'));
    EXPECT_EQ(out.definition.kind, 1) << "the name must not run into the kind byte";
    for (unsigned char byte : out.guard) {
        ASSERT_EQ(byte, 0x55);
    }
}

TEST_F(KernelTest, DefineGateRefusesMissingTextsAndUnknownDataTypes) {
    EXPECT_EQ(TvxSimDefineGate(nullptr, 1, 0, "001R0001", 4), -1);
    EXPECT_EQ(TvxSimDefineGate("g", 1, 0, nullptr, 4), -1);
    EXPECT_EQ(TvxSimDefineGate("g", 1, 0, "001R0001", 7), -1);
    // A refused definition takes no id, so the first accepted one below still gets id 0.
    EXPECT_EQ(TvxSimGateCount(), 0u);
    // Type 6 is accepted where 7 was refused.
    EXPECT_EQ(TvxSimDefineGate("g", 1, 0, "001R0001", 6), 0);
}

TEST_F(KernelTest, SetGateFlagStoresTheFlagOfThatGateOnly) {
    const auto first = tvxsim::defineGate("a", 1, 0, "001R0001", 4);
    const auto second = tvxsim::defineGate("b", 1, 0, "001R0002", 4);
    const auto hole = tvxsim::defineHole();
    // The host's setter changes the flag without adding to the count of flag calls, so the second
    // gate later shows flag 99 with a count of 0.
    ASSERT_EQ(TvxSimSetGateFlag(second, 99), TVX_OK);

    EXPECT_EQ(TvxSetGateFlag(client, first, TVX_FLAG_SAMPLE_IN_MONITOR, 0), TVX_OK);
    EXPECT_EQ(tvxsim::gateFlag(first), 8u);
    EXPECT_EQ(TvxSetGateFlag(client, first, TVX_FLAG_NO_SAMPLE, 0), TVX_OK);
    // A new flag replaces the old one: 8 followed by 16 gives 16, not the combined 24.
    EXPECT_EQ(tvxsim::gateFlag(first), 16u);
    EXPECT_EQ(TvxSimGateFlagSetCount(first), 2);
    EXPECT_EQ(tvxsim::gateFlag(second), 99u);
    EXPECT_EQ(TvxSimGateFlagSetCount(second), 0) << "set by the host, not through the contract";

    EXPECT_EQ(TvxSetGateFlag(client, hole, 4, 0), TVX_NO_GATE);
    EXPECT_EQ(TvxSetGateFlag(client, 1000, 4, 0), TVX_NO_GATE);
    // A hole has no flag at all, which is different from a gate whose flag is 0.
    EXPECT_EQ(tvxsim::gateFlag(hole), std::nullopt);
}

TEST_F(KernelTest, AddressLookUpMatchesKindDriverAndTextIgnoringCase) {
    const auto mine = tvxsim::defineGate("mine", 1, 0, "001R0100", 4);
    tvxsim::defineHole();
    tvxsim::defineGate("not a driver gate", 2, 0, "001R0200", 4);
    // Gates are defined with a driver index counted from 0, but looked up by a driver number
    // counted from 1, so index 1 here is found as driver 2.
    const auto driverTwo = tvxsim::defineGate("driver 2", 1, 1, "001R0100", 4);
    const auto status = tvxsim::defineGate("status", 1, 0, "kXS0005", 0);
    // This address differs from the first gate's in case alone, so both match the same look-up and
    // the lower id has to win.
    const auto duplicate = tvxsim::defineGate("same address later", 1, 0, "001r0100", 4);
    (void)duplicate;

    // In rows that expect a failure the gate column is a filler and is not compared.
    struct Case {
        std::uint8_t driverNumber;
        const char *address;
        std::uint16_t result;
        std::uint32_t gate;
    };
    const std::vector<Case> cases = {
        {1, "001R0100", TVX_OK, mine}, // the lowest id wins
        {1, "001r0100", TVX_OK, mine},      {2, "001R0100", TVX_OK, driverTwo},
        {1, "KxS0005", TVX_OK, status},     {1, "001R0200", TVX_NOT_FOUND, 0}, // kind 2
        {3, "001R0100", TVX_NOT_FOUND, 0},                                     // no gate of driver 3
        {0, "001R0100", TVX_NOT_FOUND, 0},  {1, "001R010", TVX_NOT_FOUND, 0},  // a prefix is not the address
        {1, "001R01000", TVX_NOT_FOUND, 0}, {1, "", TVX_NOT_FOUND, 0},
    };
    for (const auto &c : cases) {
        // No gate here has id 12345, so finding it unchanged shows that a failed look-up does not
        // write the output.
        std::uint32_t found = 12345;
        EXPECT_EQ(TvxGetGateIdByAddressStr(client, c.driverNumber, c.address, &found), c.result)
            << c.address << " driver " << int(c.driverNumber);
        EXPECT_EQ(found, c.result == TVX_OK ? c.gate : 12345u) << c.address;
    }
    std::uint32_t found = 0;
    EXPECT_EQ(TvxGetGateIdByAddressStr(client, 1, nullptr, &found), TVXSIM_BAD_ARGUMENT);
    EXPECT_EQ(TvxGetGateIdByAddressStr(client, 1, "001R0100", nullptr), TVXSIM_BAD_ARGUMENT);
}

// The look-up is answered from an index kept beside the gate list: it must know every gate
// defined since the last reset and nothing from before it, with the same answers as a scan.
TEST_F(KernelTest, AddressLookUpFollowsEveryGateAndTheReset) {
    // The texts are "001R" and four digits, nine bytes with the terminator.
    char address[16];
    for (int k = 0; k < 3000; ++k) {
        std::snprintf(address, sizeof address, "001R%04d", k);
        // The fixture starts with no gates, so gate k gets id k. For 2999 the remainder is 2, so
        // that gate belongs to driver number 3.
        tvxsim::defineGate("g" + std::to_string(k), 1, k % 3, address, 4);
    }
    // Gate 1 has the same address, but with index 1. Index -1 corresponds to driver number 0, so
    // the two stay apart.
    const auto noDriver = tvxsim::defineGate("driver index -1", 1, -1, "001R0001", 4);
    const auto signedByte = tvxsim::defineGate("bytes above 127", 1, 0, "001\xC4R0001", 4);
    std::uint32_t found = 0;
    ASSERT_EQ(TvxGetGateIdByAddressStr(client, 3, "001r2999", &found), TVX_OK);
    EXPECT_EQ(found, 2999u);
    EXPECT_EQ(TvxGetGateIdByAddressStr(client, 1, "001R2999", &found), TVX_NOT_FOUND) << "gate 2999 is driver 3's";
    ASSERT_EQ(TvxGetGateIdByAddressStr(client, 0, "001R0001", &found), TVX_OK) << "driver number 0: index -1";
    EXPECT_EQ(found, noDriver);
    ASSERT_EQ(TvxGetGateIdByAddressStr(client, 1, "001\xC4r0001", &found), TVX_OK);
    EXPECT_EQ(found, signedByte);
    // In Latin-1, 0xC4 and 0xE4 are the upper and lower case of one letter. Folding by such a
    // character set would wrongly match them.
    EXPECT_EQ(TvxGetGateIdByAddressStr(client, 1, "001\xE4R0001", &found), TVX_NOT_FOUND) << "only ASCII folds";

    tvxsim::reset();
    // The reset removed the fixture's client too, so a new one has to be registered before the
    // next look-up.
    ASSERT_EQ(TvxMkClient("after reset", 1, 0, &client), TVX_OK);
    EXPECT_EQ(TvxGetGateIdByAddressStr(client, 3, "001R2999", &found), TVX_NOT_FOUND);
    // The hole takes id 0 and moves the new gate to id 1. An index that counted gates without the
    // holes would answer 0.
    tvxsim::defineHole();
    const auto fresh = tvxsim::defineGate("fresh", 1, 2, "001R2999", 4);
    ASSERT_EQ(TvxGetGateIdByAddressStr(client, 3, "001R2999", &found), TVX_OK);
    EXPECT_EQ(found, fresh);
}

TEST_F(KernelTest, CookConvertsByTheGatesDataType) {
    struct Case {
        std::uint8_t dataType;
        std::uint32_t raw;
        double value;
    };
    // Types 0, 1 and 2 read the upper 16 bits: 0x00050000 gives 5, and 0x8000 in the upper half
    // gives -32768 when signed. Types 3, 4 and 5 use all 32 bits; 0x3FC00000 has a scale of 1 and
    // a fraction of one half, hence 1.5. Type 6 asks whether the upper half is nonzero, so 0x1234
    // there gives 1 and not its own value.
    const std::vector<Case> cases = {
        {0, 0x00050000u, 5.0},                                  // unsigned 16-bit from the upper half
        {0, 0xFFFF0000u, 65535.0},       {0, 0x0000FFFFu, 0.0}, // the lower half does not count
        {1, 0xFFFF0000u, -1.0},                                 // signed 16-bit
        {1, 0x80000000u, -32768.0},      {1, 0x7FFF1234u, 32767.0}, {2, 0xFFFE0000u, 65534.0},      // unsigned 16-bit
        {3, 0x3FC00000u, 1.5},                                                                      // IEEE single
        {3, 0xBF800000u, -1.0},          {3, 0x00000000u, 0.0},     {4, 0xFFFFFFFFu, -1.0},         // signed 32-bit
        {4, 0x80000000u, -2147483648.0}, {4, 0x00000064u, 100.0},   {5, 0xFFFFFFFFu, 4294967295.0}, // unsigned 32-bit
        {6, 0x00010000u, 1.0},                                                                      // digital
        {6, 0x12340000u, 1.0},           {6, 0x0000FFFFu, 0.0},     {6, 0x00000000u, 0.0},
    };
    for (const auto &c : cases) {
        const auto gate = tvxsim::defineGate("g", 1, 0, "001R0001", c.dataType);
        // No row expects -99, so an output left unwritten cannot pass.
        double value = -99.0;
        ASSERT_EQ(TvxCook(client, gate, c.raw, &value), TVX_OK);
        // An exact comparison works here because a double holds each of these values without
        // rounding.
        EXPECT_EQ(value, c.value) << "type " << int(c.dataType) << " raw 0x" << std::hex << c.raw;
    }
}

TEST_F(KernelTest, CookOfAFloatNaNStaysNaNAndBadCallsAreRefused) {
    const auto gate = tvxsim::defineGate("f", 1, 0, "001E0001", 3);
    const auto hole = tvxsim::defineHole();
    double value = 0;
    ASSERT_EQ(TvxCook(client, gate, 0x7FC00000u, &value), TVX_OK);
    // NaN is not equal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(TvxCook(client, hole, 1, &value), TVX_NO_GATE);
    EXPECT_EQ(TvxCook(client, gate, 1, nullptr), TVXSIM_BAD_ARGUMENT);
}

TEST_F(KernelTest, PutGateValKeepsAGivenTime) {
    const auto gate = tvxsim::defineGate("g", 1, 0, "001R0001", 4);
    EXPECT_EQ(tvxsim::gateValue(gate), std::nullopt);
    ASSERT_EQ(TvxPutGateVal(client, gate, 2, 42.5, 1117000000, 789), TVX_OK);
    // This is one day before the start of 1970. Zero is the value that asks for the current time;
    // a negative time is kept as given.
    ASSERT_EQ(TvxPutGateVal(client, gate, 2, -3.0, -86400, 0), TVX_OK) << "before 1970 is a time too";

    const auto history = tvxsim::gateHistory(gate);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].value, 42.5);
    EXPECT_EQ(history[0].unixSeconds, 1117000000);
    EXPECT_EQ(history[0].milliseconds, 789);
    EXPECT_EQ(history[0].mode, 2u);
    EXPECT_EQ(history[0].stampedNow, 0);
    EXPECT_EQ(history[1].unixSeconds, -86400);

    const auto current = tvxsim::gateValue(gate);
    ASSERT_TRUE(current);
    // The current value is the one written last, not the one with the latest time: -86400 lies far
    // before 1117000000 and still wins.
    EXPECT_EQ(current->value, -3.0);
    EXPECT_EQ(current->unixSeconds, -86400);
}

TEST_F(KernelTest, PutGateValWithTimeZeroStampsTheCurrentTime) {
    const auto gate = tvxsim::defineGate("g", 1, 0, "001R0001", 4);

    // The kernel takes its stamp between these two clock readings, so it must lie within them,
    // whatever the time is.
    const std::int64_t before = platform::wallClockMilliseconds();
    ASSERT_EQ(TvxPutGateVal(client, gate, 2, 1.0, 0, 0), TVX_OK);
    const std::int64_t after = platform::wallClockMilliseconds();
    auto value = tvxsim::gateValue(gate);
    ASSERT_TRUE(value);
    // The stamp is stored as whole seconds and a remainder, so it is put back together before
    // comparing.
    const std::int64_t stamped = value->unixSeconds * 1000 + value->milliseconds;
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
    EXPECT_EQ(value->stampedNow, 1);

    // A fixed "now"; the milliseconds given with time 0 are ignored.
    TvxSimSetNow(1700000000123);
    ASSERT_EQ(TvxPutGateVal(client, gate, 2, 2.0, 0, 500), TVX_OK);
    value = tvxsim::gateValue(gate);
    EXPECT_EQ(value->unixSeconds, 1700000000);
    EXPECT_EQ(value->milliseconds, 123);

    // One millisecond before 1970 is second -1 plus 999 milliseconds. The split rounds down so
    // that the remainder stays between 0 and 999; rounding towards zero would give second 0 and a
    // remainder of -1.
    TvxSimSetNow(-1);
    ASSERT_EQ(TvxPutGateVal(client, gate, 2, 3.0, 0, 0), TVX_OK);
    value = tvxsim::gateValue(gate);
    EXPECT_EQ(value->unixSeconds, -1);
    EXPECT_EQ(value->milliseconds, 999);
}

TEST_F(KernelTest, PutGateValRefusesHolesAndImpossibleMilliseconds) {
    const auto gate = tvxsim::defineGate("g", 1, 0, "001R0001", 4);
    const auto hole = tvxsim::defineHole();
    EXPECT_EQ(TvxPutGateVal(client, hole, 2, 1.0, 0, 0), TVX_NO_GATE);
    // The remainder ends at 999; 1000 would be another whole second. The time is nonzero because
    // with time 0 the milliseconds are ignored.
    EXPECT_EQ(TvxPutGateVal(client, gate, 2, 1.0, 1117000000, 1000), TVXSIM_BAD_ARGUMENT);
    EXPECT_EQ(TvxSimGateHistoryCount(gate), 0);
    // A hole answers -1, while a gate that has no values yet answers 0.
    EXPECT_EQ(TvxSimGateHistoryCount(hole), -1);
}

TEST_F(KernelTest, HistoryKeepsTheNewestValuesUpToItsLimit) {
    const auto gate = tvxsim::defineGate("g", 1, 0, "001R0001", 4);
    // The loop runs once more than the limit, so exactly one value, the 0 written first, is pushed
    // out. Entry 0 is then 1.0, and the last entry equals the limit.
    for (int i = 0; i <= TVXSIM_HISTORY_LIMIT; ++i) {
        // The times start at 1000 because a time of 0 would be replaced by the current one.
        ASSERT_EQ(TvxPutGateVal(client, gate, 2, i, 1000 + i, 0), TVX_OK);
    }
    ASSERT_EQ(TvxSimGateHistoryCount(gate), TVXSIM_HISTORY_LIMIT);
    TvxSimValue oldest{}, newest{};
    ASSERT_EQ(TvxSimGateHistoryEntry(gate, 0, &oldest), TVX_OK);
    ASSERT_EQ(TvxSimGateHistoryEntry(gate, TVXSIM_HISTORY_LIMIT - 1, &newest), TVX_OK);
    EXPECT_EQ(oldest.value, 1.0);
    EXPECT_EQ(newest.value, TVXSIM_HISTORY_LIMIT);
    EXPECT_NE(TvxSimGateHistoryEntry(gate, TVXSIM_HISTORY_LIMIT, &newest), TVX_OK);
}

TEST_F(KernelTest, FindGateByName) {
    // The hole makes the expected id 1, so an answer of 0 cannot pass by accident.
    tvxsim::defineHole();
    const auto gate = tvxsim::defineGate("Pump 1", 1, 0, "001O0001", 6);
    EXPECT_EQ(TvxSimFindGate("Pump 1"), static_cast<std::int32_t>(gate));
    // Names are compared with their case, unlike addresses.
    EXPECT_EQ(TvxSimFindGate("pump 1"), -1);
    EXPECT_EQ(TvxSimFindGate(nullptr), -1);
}

} // namespace
