// The sampling walks over the host kernel's gates: which gates are switched, with which flag,
// and the line of every gate that cannot be placed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/core/sampling_control.h"
#include "unit_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Plants gates in the simulated host kernel, runs kdx::EnableSampling() and kdx::DisableSampling()
// over them for channel 2, and checks what the walks leave behind. A test defines its gates first
// and keeps the returned ids, because flags, set counts and injected failures are looked up by id.
// The walks of one test share the gates and the log: a later walk overwrites the flags of an
// earlier one and adds its lines after the earlier ones.
constexpr std::int32_t kOurIndex = kUnitDriver - 1;

class DataSamplingControl : public DataUnitTest {
protected:
    // Fixes everything but name and address to values the walks accept: kind 1 and this driver's
    // index, which is one below the driver number. A gate made here can therefore be left out only
    // because of its address.
    std::uint32_t ours(const std::string &name, const std::string &address) {
        return tvxsim::defineGate(name, 1, kOurIndex, address, 4);
    }
};

TEST_F(DataSamplingControl, OnlyThisDriversGatesOfTheChannelAreSwitched) {
    const std::uint32_t level = ours("Level", "002R0001");
    const std::uint32_t lower = ours("Lower", "002f0003");
    // This gate and the next two each differ from Level in one property: driver index, kind, or
    // channel. If one of them is switched, the failing id tells which condition of the walk was
    // lost.
    const std::uint32_t otherDriver = tvxsim::defineGate("OtherDriver", 1, kOurIndex + 1, "002R0001", 4);
    const std::uint32_t otherKind = tvxsim::defineGate("OtherKind", 2, kOurIndex, "002R0001", 4);
    const std::uint32_t otherChannel = ours("OtherChannel", "001R0001");
    std::vector<std::uint32_t> special;
    // Right channel, kind and driver, but the letter after the channel number is M, X or S. Both
    // letter cases appear, so the exclusion must not depend on case. These gates are passed over
    // without a log line, unlike gates whose address names no channel.
    for (const char *address : {"002MCONNECT", "002mstatus", "002XR0010", "002xclock", "002S0001"}) {
        special.push_back(ours(address, address));
    }
    tvxsim::defineHole();

    kdx::EnableSampling(*context_, 2);
    EXPECT_EQ(tvxsim::gateFlag(level), 8u); // the channel's modemSample, IN_MONITOR by default
    EXPECT_EQ(tvxsim::gateFlag(lower), 8u);
    // The flag is taken from the channel record on each walk: 8 before this change, 4 after it.
    // DisableSampling() ignores modemSample and writes 16.
    channel(2).modemSample = 4;
    kdx::EnableSampling(*context_, 2);
    EXPECT_EQ(tvxsim::gateFlag(level), 4u);
    kdx::DisableSampling(*context_, 2);
    EXPECT_EQ(tvxsim::gateFlag(level), 16u);
    EXPECT_EQ(tvxsim::gateFlag(lower), 16u);
    for (std::uint32_t untouched : {otherDriver, otherKind, otherChannel}) {
        // The count of set calls is checked instead of the flag, since a write that happened to
        // store the value already there would not show in the flag.
        EXPECT_EQ(TvxSimGateFlagSetCount(untouched), 0) << untouched;
    }
    for (std::uint32_t untouched : special) {
        EXPECT_EQ(TvxSimGateFlagSetCount(untouched), 0) << untouched;
    }
    // Nothing but the first line of each walk, at level 64; the hole costs no line.
    const auto entries = tvxsim::logEntries();
    // One line for each of the three walks. Entry 1 belongs to the second EnableSampling().
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (tvxsim::LogLine{64, "KDXLMR07: EnableSampling() enable sampling of gates"}));
    EXPECT_EQ(entries[2], (tvxsim::LogLine{64, "KDXLMR07: DisableSampling() disable sampling of gates"}));
}

TEST_F(DataSamplingControl, GatesThatNameNoUsableChannelAreReportedAndSkipped) {
    // Three ways to fail: 300 is above the limit of 255, ABC has no number to read, and 9 is in
    // range but has no channel. They are reported although the walk is for channel 2, because an
    // address must be resolved before its channel can be compared.
    ours("Far", "300R0001");
    ours("Letters", "ABC");
    ours("Undefined", "009R0001");
    const std::uint32_t level = ours("Level", "002R0001");
    kdx::EnableSampling(*context_, 2);
    kdx::DisableSampling(*context_, 2);
    EXPECT_THAT(lines(),
                ElementsAre("KDXLMR07: EnableSampling() enable sampling of gates",
                            "KDXLMR07: EnableSampling() failed Tag '300R0001' station address exceeds '255'",
                            "KDXLMR07: EnableSampling() failed Tag 'ABC' invalid statin address",
                            "KDXLMR07: EnableSampling() failed Tag '009R0001' station '9' not defined via init file",
                            "KDXLMR07: DisableSampling() disable sampling of gates",
                            "KDXLMR07: DisableSampling() failed Tag '300R0001' station address exceeds '255'",
                            "KDXLMR07: DisableSampling() failed Tag 'ABC' invalid statin address",
                            "KDXLMR07: DisableSampling() failed Tag '009R0001' station '9' not defined via init file"));
    // Level was defined after the three bad gates, so the 16 shows that DisableSampling() went on
    // past them.
    EXPECT_EQ(tvxsim::gateFlag(level), 16u);
}

TEST_F(DataSamplingControl, ReferenceCharactersNameTheChannels) {
    // From here on an address starts with one reference character instead of three digits, so this
    // must be set before the walks run. 'M' still finds channel 2 through its lower-case 'm'. 'A'
    // resolves to another channel and is skipped silently, while 'Q' resolves to none and costs a
    // line.
    context_->singleReferenceChar = 1;
    const std::uint32_t level = ours("Level", "MR0001"); // channel 2's reference is 'm'
    const std::uint32_t serial = ours("Serial", "AR0001");
    // The first 'm' is the reference, the second 'M' starts the modem address. Only the reference
    // is taken off before the kind of gate is judged.
    const std::uint32_t command = ours("Command", "mMCONNECT");
    ours("Nowhere", "QR0001");
    kdx::EnableSampling(*context_, 2);
    EXPECT_EQ(tvxsim::gateFlag(level), 8u);
    EXPECT_EQ(TvxSimGateFlagSetCount(serial), 0);
    EXPECT_EQ(TvxSimGateFlagSetCount(command), 0);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: EnableSampling() enable sampling of gates",
                                     "KDXLMR07: EnableSampling() failed Tag 'QR0001' Reference char 'Q' not found"));
    tvxsim::clearLog();
    kdx::DisableSampling(*context_, 2);
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: DisableSampling() disable sampling of gates",
                                     "KDXLMR07: DisableSampling() failed Tag 'QR0001' Reference char 'Q' not found"));
}

TEST_F(DataSamplingControl, KernelRefusalsCostOneLineAndThatGateOnly) {
    const std::uint32_t first = ours("First", "002R0001");
    const std::uint32_t refused = ours("Refused", "002R0002");
    const std::uint32_t unreadable = ours("Unreadable", "002R0003");
    const std::uint32_t last = ours("Last", "002R0004");
    // The failures must outlast one walk: both EnableSampling() and DisableSampling() are expected
    // to meet rc 9 and rc 7.
    tvxsim::failGate("TvxSetGateFlag", refused, 9, -1);
    tvxsim::failGate("TvxGetGateDef", unreadable, 7, -1);
    kdx::EnableSampling(*context_, 2);
    kdx::DisableSampling(*context_, 2);
    const auto entries = tvxsim::logEntries();
    // A refused flag is logged at level 32 with the gate's name, an unreadable definition at 64
    // with only the id, as the name is part of what could not be read. Ids start at 0, so the
    // third gate is id2. The wording differs between the two walks and is compared exactly.
    EXPECT_THAT(entries,
                ElementsAre(tvxsim::LogLine{64, "KDXLMR07: EnableSampling() enable sampling of gates"},
                            tvxsim::LogLine{32, "KDXLMR07: EnableSampling() SetGateFlag('Refused') rc9"},
                            tvxsim::LogLine{64, "KDXLMR07: EnableSampling() GetGateDef(id2) rc7"},
                            tvxsim::LogLine{64, "KDXLMR07: DisableSampling() disable sampling of gates"},
                            tvxsim::LogLine{32, "KDXLMR07: Error: DisableSampling() SetGateFlag('Refused') rc9"},
                            tvxsim::LogLine{64, "KDXLMR07: DisableSampling() GetGateDef(id2) rc# 7"}));
    EXPECT_EQ(tvxsim::gateFlag(first), 16u);
    // Last comes after both failing gates, so neither failure ended the walk.
    EXPECT_EQ(tvxsim::gateFlag(last), 16u);
}

TEST_F(DataSamplingControl, NoGateCountNoWalk) {
    const std::uint32_t level = ours("Level", "002R0001");
    // Two failures, one for each walk. Without a count the walk stops after its first line and the
    // error line, and no gate is touched.
    tvxsim::failNext("TvxGetGateCount", 9, 2);
    kdx::EnableSampling(*context_, 2);
    kdx::DisableSampling(*context_, 2);
    EXPECT_THAT(tvxsim::logEntries(),
                ElementsAre(tvxsim::LogLine{64, "KDXLMR07: EnableSampling() enable sampling of gates"},
                            tvxsim::LogLine{64, "KDXLMR07: EnableSampling() GetGateCount() rc# 9"},
                            tvxsim::LogLine{64, "KDXLMR07: DisableSampling() disable sampling of gates"},
                            tvxsim::LogLine{64, "KDXLMR07: DisableSampling() GetGateCount() rc# 9"}));
    EXPECT_EQ(TvxSimGateFlagSetCount(level), 0);
}

} // namespace
} // namespace kdxtest
