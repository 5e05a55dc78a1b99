// The browser's rules without a display: presets from the current address, the controls and
// ranges each resource sets, sub-types, spins, field checks with their messages, and the
// address that OK builds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace kdxtest {
namespace {

using kdx::BrowseField;
using kdx::BrowseMessage;
using Icon = kdx::BrowseMessage::Icon;
using Buttons = kdx::BrowseMessage::Buttons;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// ---- lists ----------------------------------------------------------------------------------

TEST_F(BrowseModelTest, ListsHoldTheDefinedChannelsAndEveryResource) {
    // Joins the three channels of the fixture, 0 to 2. The numbers between 2 and 255 are undefined
    // and must not show up in the list.
    defineChannel(255, 12, 'z', "Last one");
    open("");
    EXPECT_THAT(model_.channelEntries(),
                ElementsAre("000: OlanStation=5, (Press)", "001: OlanStation=1, (Line)", "002: OlanStation=2, (Remote)",
                            "255: OlanStation=12, (Last one)"));
    EXPECT_THAT(model_.resourceEntries(),
                ElementsAre("I: Input", "O: Output", "F: Flag", "R: Register (32-bit signed)",
                            "E: Register (Floating point)", "D: Display", "Z: 32-bit BCD", "C: Counter", "T: Timer",
                            "B: DataBlock", "S: Status (TMX status)", "K: Time", "M: Modem (Special modem tag)",
                            "X: Other special tags"));
    // The list stays empty until a resource with sub-types, K, M or X, is chosen.
    EXPECT_THAT(model_.subTypeEntries(), IsEmpty());

    // With single reference characters the entries also name the reference. The model has to be
    // opened again, because the list is built when it opens.
    driver_.singleReferenceChar = 1;
    open("");
    EXPECT_EQ(model_.channelEntries().front(), "000: Ref=P, OlanStation=5, (Press)");
    EXPECT_EQ(model_.channelEntries().back(), "255: Ref=z, OlanStation=12, (Last one)");

    // Without a context even a well-formed address finds no channel, and the selection is -1, not
    // the first entry.
    driver_.context = nullptr; // no configuration file: no channel
    open("001R0012");
    EXPECT_THAT(model_.channelEntries(), IsEmpty());
    EXPECT_EQ(model_.channelSelection(), -1);
}

// ---- initialisation ---------------------------------------------------------------------------

struct PresetCase {
    // One current address and the complete state the model must show after opening it. Texts are
    // given as displayed, with leading zeros; "(none)" stands for a sub-type list with no
    // selection.
    const char *address;
    // Addresses have five digits in place of four when this is set.
    bool longAddressing;
    const char *channel;
    const char *resource;
    const char *subType;
    const char *addressText;
    const char *offsetText;
    const char *bitText;
    bool bitChecked;
    // The enabled controls in the wording and order of enabledControls(), separated by blanks.
    const char *enabled;
    // The labels as displayed, which need not match the range in force: for M and X entries
    // without a buffer number the label may still be that of an earlier state.
    const char *addressLabel;
    const char *offsetLabel;
};

// Takes addresses apart in their different forms. 001T159931 is channel 001, timer 1599, bit 31;
// 002B400016384 is channel 002, block 4000, offset 16384. For K the digits pick an entry of the
// sub-type list, so the address field stays at 0000, while TIMESTAMP0100 fills both the list and
// the field.
TEST_F(BrowseModelTest, ValidCurrentAddressPresetsTheDialog) {
    const char *const line = "001: OlanStation=1, (Line)";
    const char *const remote = "002: OlanStation=2, (Remote)";
    // clang-format off
    const PresetCase cases[] = {
        {"001R0012", false, line, "R: Register (32-bit signed)", "(none)", "0012", "00000", "00", false,
         "channel resource address addressSpin bitBox", "0 - 4095", "0 - 16384"},
        {"001r001205", false, line, "R: Register (32-bit signed)", "(none)", "0012", "00000", "05", true,
         "channel resource address addressSpin bitBox bit bitSpin", "0 - 4095", "0 - 16384"},
        {"001T159931", false, line, "T: Timer", "(none)", "1599", "00000", "31", true,
         "channel resource address addressSpin bitBox bit bitSpin", "0 - 1599", "0 - 16384"},
        {"001E0012", false, line, "E: Register (Floating point)", "(none)", "0012", "00000", "00", false,
         "channel resource address addressSpin bitBox", "0 - 4095", "0 - 16384"},
        {"001Z0012", false, line, "Z: 32-bit BCD", "(none)", "0012", "00000", "00", false,
         "channel resource address addressSpin bitBox", "0 - 4095", "0 - 16384"},
        {"000F0017", false, "000: OlanStation=5, (Press)", "F: Flag", "(none)", "0017", "00000", "00", false,
         "channel resource address addressSpin", "0 - 8191", "0 - 16384"},
        {"001S0002", false, line, "S: Status (TMX status)", "(none)", "0002", "00000", "00", false,
         "channel resource address addressSpin", "0 - 6", "0 - 16384"},
        {"002B400016384", false, remote, "B: DataBlock", "(none)", "4000", "16384", "00", false,
         "channel resource address addressSpin offset offsetSpin", "0 - 8191", "0 - 16384"},
        {"002B399900100", false, remote, "B: DataBlock", "(none)", "3999", "00100", "00", false,
         "channel resource address addressSpin offset offsetSpin", "0 - 8191", "0 - 383"},
        // The bit of a block address is not taken over: the bit box stays off for B.
        {"002B00100000507", false, remote, "B: DataBlock", "(none)", "0010", "00005", "00", false,
         "channel resource address addressSpin offset offsetSpin", "0 - 8191", "0 - 383"},
        {"001K0003", false, line, "K: Time", "0003 - Month number", "0000", "00000", "00", false,
         "channel resource subType", "0 - 7", "0 - 16384"},
        {"001MTIMESTAMP0100", false, line, "M: Modem (Special modem tag)", "TIMESTAMP", "0100", "00000", "00", false,
         "channel resource subType address addressSpin", "0 - 8191", "0 - 16384"},
        {"001MDISCONNECT", false, line, "M: Modem (Special modem tag)", "DISCONNECT", "0000", "00000", "00", false,
         "channel resource subType", "0 - 8191", "0 - 16384"},
        // A modem word the list does not offer selects nothing.
        {"001MACKFLAG", false, line, "M: Modem (Special modem tag)", "(none)", "0000", "00000", "00", false,
         "channel resource subType", "0 - 8191", "0 - 16384"},
        {"001XCLOCK", false, line, "X: Other special tags", "C: Clock (Only Write)", "0000", "00000", "00", false,
         "channel resource subType", "0 - 8191", "0 - 16384"},
        {"001XS0020", false, line, "X: Other special tags", "S: Status of time-stamp", "0020", "00000", "00", false,
         "channel resource subType address addressSpin", "0 - 8191", "0 - 16384"},
        {"001R1638305", true, line, "R: Register (32-bit signed)", "(none)", "16383", "00000", "05", true,
         "channel resource address addressSpin bitBox bit bitSpin", "0 - 16383", "0 - 16384"},
        {"001MTIMESTAMP00100", true, line, "M: Modem (Special modem tag)", "TIMESTAMP", "00100", "00000", "00", false,
         "channel resource subType address addressSpin", "0 - 8191", "0 - 16384"},
        // The clock entries carry four digits; with long addressing the five-digit field
        // number matches none of them.
        {"001K00003", true, line, "K: Time", "(none)", "00000", "00000", "00", false, "channel resource subType",
         "0 - 7", "0 - 16384"},
    };
    // clang-format on
    for (const PresetCase &c : cases) {
        SCOPED_TRACE(c.address);
        // Set before open(), since the width of the address decides where the digits are split:
        // 001R1638305 is address 16383 and bit 05 only with long addressing.
        driver_.longAddressing = c.longAddressing ? 1 : 0;
        messages_.clear();
        // Ends the test if the address is refused; the checks below would otherwise compare the
        // defaults.
        ASSERT_TRUE(open(c.address));
        EXPECT_EQ(channel(), c.channel);
        EXPECT_EQ(resource(), c.resource);
        EXPECT_EQ(subType(), c.subType);
        EXPECT_EQ(model_.text(BrowseField::Address), c.addressText);
        EXPECT_EQ(model_.text(BrowseField::Offset), c.offsetText);
        EXPECT_EQ(model_.text(BrowseField::Bit), c.bitText);
        EXPECT_EQ(model_.bitChecked(), c.bitChecked);
        EXPECT_EQ(enabledControls(model_), c.enabled);
        EXPECT_EQ(model_.rangeLabel(BrowseField::Address), c.addressLabel);
        EXPECT_EQ(model_.rangeLabel(BrowseField::Offset), c.offsetLabel);
        // The bit range is the same for the whole table.
        EXPECT_EQ(model_.rangeLabel(BrowseField::Bit), "0 - 31");
        EXPECT_THAT(messages_, IsEmpty());
    }
}

// The single character takes the place of the three-digit channel number: 'a' is the channel, F
// the resource, 0017 the address. The channel's reference is defined as 'A' and is found by the
// small letter too.
TEST_F(BrowseModelTest, SingleReferenceCharacterAddressSelectsTheChannelByItsReference) {
    driver_.singleReferenceChar = 1;
    ASSERT_TRUE(open("aF0017")); // either case of the reference
    EXPECT_EQ(channel(), "002: Ref=A, OlanStation=2, (Remote)");
    EXPECT_EQ(resource(), "F: Flag");
    EXPECT_EQ(model_.text(BrowseField::Address), "0017");
}

// The exact case has to win over the other one. A search that ignored case from the start would
// find channel 10 for both addresses, as it comes first in the list.
TEST_F(BrowseModelTest, ReferencesThatDifferOnlyInCaseSelectTheirOwnChannel) {
    // As the configurator numbers them: the 11th channel 'a', the 36th 'A'.
    driver_.singleReferenceChar = 1;
    // Channel 2 of the fixture has the reference 'A' as well and would be found before channel 35.
    context_->channels[2].defined = 0;
    defineChannel(10, 110, 'a', "Eleventh");
    defineChannel(35, 135, 'A', "Thirty-sixth");
    struct Case {
        const char *address;
        const char *channel;
    } cases[] = {{"AR0100", "035: Ref=A, OlanStation=135, (Thirty-sixth)"},
                 {"aR0100", "010: Ref=a, OlanStation=110, (Eleventh)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        ASSERT_TRUE(open(c.address));
        EXPECT_EQ(channel(), c.channel);
        // Going back to the address keeps the case: "AR0100" must not come out as "aR0100", which
        // is another channel.
        EXPECT_EQ(model_.accept(), std::optional<std::string>(c.address));
    }
    // Without an 'A' channel the other case serves, and OK names the channel as it is defined.
    context_->channels[35].defined = 0;
    // Same address as in the first case, now with only the small letter left to match.
    ASSERT_TRUE(open("AR0100"));
    EXPECT_EQ(channel(), "010: Ref=a, OlanStation=110, (Eleventh)");
    EXPECT_EQ(model_.accept(), std::optional<std::string>("aR0100"));
    EXPECT_THAT(messages_, IsEmpty());
}

// Four ways to be invalid: letters for digits, a channel that is not defined, an empty text and an
// unknown resource letter. open() reports failure, yet the model must be usable afterwards, with
// the first channel and the first resource selected.
TEST_F(BrowseModelTest, InvalidCurrentAddressLeavesTheDefaults) {
    for (const char *address : {"001RABCD", "009R0001", "", "001Q0001"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(open(address));
        EXPECT_EQ(channel(), "000: OlanStation=5, (Press)");
        EXPECT_EQ(resource(), "I: Input");
        EXPECT_EQ(subType(), "(none)");
        // Only the address field: its spin waits for a resource to be chosen.
        EXPECT_EQ(enabledControls(model_), "channel resource address");
        // Zeros in the full width of the field: four digits for the address, five for the offset,
        // two for the bit.
        EXPECT_EQ(model_.text(BrowseField::Address), "0000");
        EXPECT_EQ(model_.text(BrowseField::Offset), "00000");
        EXPECT_EQ(model_.text(BrowseField::Bit), "00");
        EXPECT_EQ(model_.textLimit(BrowseField::Address), 4u);
        EXPECT_EQ(model_.textLimit(BrowseField::Offset), 5u);
        EXPECT_EQ(model_.textLimit(BrowseField::Bit), 2u);
        // The labels keep their template texts; the address range in force is 0 to 8191.
        EXPECT_EQ(model_.rangeLabel(BrowseField::Address), "0 - 4095");
        EXPECT_EQ(model_.rangeLabel(BrowseField::Offset), "0 - 16384");
        EXPECT_EQ(model_.rangeLabel(BrowseField::Bit), "0 - 31");
        EXPECT_EQ(model_.range(BrowseField::Address), (kdx::BrowseRange{0, 8191}));
    }
    driver_.longAddressing = 1;
    // A null pointer is taken like an empty text. The defaults still follow the addressing mode,
    // so the address has five zeros and room for five digits.
    EXPECT_FALSE(open(nullptr));
    EXPECT_EQ(model_.text(BrowseField::Address), "00000");
    EXPECT_EQ(model_.textLimit(BrowseField::Address), 5u);
}

// ---- resource choice ------------------------------------------------------------------------

struct ResourceRow {
    // What choosing one resource must do to the controls, labels and sub-type list.
    char letter;
    const char *enabled;
    const char *addressLabel;
    const char *offsetLabel;
    // Empty for a resource without sub-types; the list is then not compared, only its control must
    // be disabled.
    std::vector<std::string> subTypes;
};

// Walks through the fourteen resource letters and checks what remains of the earlier choice.
// Controls are set anew for each letter, while M and X leave the address range alone and so show
// the one that came before.
TEST_F(BrowseModelTest, EachResourceSetsItsControlsListAndRange) {
    const std::vector<std::string> none;
    // clang-format off
    const ResourceRow rows[] = {
        {'I', "channel resource address addressSpin", "0 - 8191", "0 - 16384", none},
        {'O', "channel resource address addressSpin", "0 - 8191", "0 - 16384", none},
        {'F', "channel resource address addressSpin", "0 - 8191", "0 - 16384", none},
        {'R', "channel resource address addressSpin bitBox", "0 - 4095", "0 - 16384", none},
        {'E', "channel resource address addressSpin bitBox", "0 - 4095", "0 - 16384", none},
        {'D', "channel resource address addressSpin bitBox", "0 - 4095", "0 - 16384", none},
        {'Z', "channel resource address addressSpin bitBox", "0 - 4095", "0 - 16384", none},
        {'C', "channel resource address addressSpin bitBox", "0 - 1599", "0 - 16384", none},
        {'T', "channel resource address addressSpin bitBox", "0 - 1599", "0 - 16384", none},
        {'B', "channel resource address addressSpin offset offsetSpin", "0 - 8191", "0 - 383", none},
        {'S', "channel resource address addressSpin", "0 - 6", "0 - 16384", none},
        {'K', "channel resource subType", "0 - 7", "0 - 16384",
         {"0000 - Week number", "0001 - Day in week", "0002 - Year", "0003 - Month number", "0004 - Day in month",
          "0005 - Hour", "0006 - Minute", "0007 - Second"}},
        // M and X keep the range of the resource before them (here T's).
        {'M', "channel resource subType", "0 - 1599", "0 - 16384",
         {"CONNECT", "DISCONNECT", "SAMPLE", "TIMESTAMP", "STATUS"}},
        {'X', "channel resource subType", "0 - 1599", "0 - 16384",
         {"C: Clock (Only Write)", "R: Read time-stamp", "S: Status of time-stamp"}},
    };
    // clang-format on
    for (const ResourceRow &row : rows) {
        SCOPED_TRACE(row.letter);
        open("001K0003"); // a filled, enabled sub-type list to start from
        // A known resource comes first, so the range that M and X keep is T's, 0 to 1599, whatever
        // the address opened before had set.
        chooseLetter('T');
        chooseLetter(row.letter);
        EXPECT_EQ(model_.resourceLetter(), row.letter);
        EXPECT_EQ(enabledControls(model_), row.enabled);
        EXPECT_EQ(model_.rangeLabel(BrowseField::Address), row.addressLabel);
        EXPECT_EQ(model_.rangeLabel(BrowseField::Offset), row.offsetLabel);
        // Without sub-types there is nothing to compare; that the control is closed follows from
        // the enabled string above.
        if (!row.subTypes.empty()) {
            EXPECT_THAT(model_.subTypeEntries(), ElementsAreArray(row.subTypes));
            // Nothing is selected in the new list, although the address opened at the start had
            // selected an entry for K. The user must choose, and OK refuses until then.
            EXPECT_EQ(model_.subTypeSelection(), -1);
        }
    }
    // Long addressing raises the limit for registers from 4095 to 16383. The model has to be
    // opened again to take the setting up.
    driver_.longAddressing = 1;
    open("");
    chooseLetter('Z');
    EXPECT_EQ(model_.rangeLabel(BrowseField::Address), "0 - 16383");
}

// The bit field and its spin are enabled only while the box is both available and ticked. The
// steps build on one another: tick, untick, then changes of the resource with the box ticked.
TEST_F(BrowseModelTest, BitFieldFollowsTheBitBoxWhereTheResourceHasOne) {
    open("001R0012");
    model_.clickBitBox(true);
    EXPECT_EQ(enabledControls(model_), "channel resource address addressSpin bitBox bit bitSpin");
    model_.clickBitBox(false);
    EXPECT_EQ(enabledControls(model_), "channel resource address addressSpin bitBox");

    model_.clickBitBox(true);
    chooseLetter('C'); // a tick survives a resource that has the box
    EXPECT_TRUE(model_.bitChecked());
    EXPECT_EQ(enabledControls(model_), "channel resource address addressSpin bitBox bit bitSpin");
    chooseLetter('I'); // and is cleared by one that has none
    EXPECT_FALSE(model_.bitChecked());
    chooseLetter('R');
    EXPECT_FALSE(model_.bitChecked());
    EXPECT_EQ(enabledControls(model_), "channel resource address addressSpin bitBox");

    chooseLetter('F');
    model_.clickBitBox(true); // a disabled box takes no click
    EXPECT_FALSE(model_.bitChecked());
}

// A sub-type that takes a buffer number, TIMESTAMP for M and the read and status entries for X,
// opens the address field; the others close it again. T is chosen first to leave a range, 0 to
// 1599, that can be told from the 0 to 8191 set by the sub-type.
TEST_F(BrowseModelTest, TimeStampSubTypesOpenTheAddressFieldOthersCloseIt) {
    open("");
    chooseLetter('T');
    chooseLetter('M');
    chooseSubType("TIMESTAMP");
    EXPECT_EQ(enabledControls(model_), "channel resource subType address addressSpin");
    EXPECT_EQ(model_.rangeLabel(BrowseField::Address), "0 - 8191");
    // Changing from a buffer entry to a plain word must close the field that the first one opened.
    chooseSubType("SAMPLE");
    EXPECT_EQ(enabledControls(model_), "channel resource subType");

    // M: every word sets 0 to 8191, only the buffer entries rewrite the address label.
    chooseLetter('T');
    chooseLetter('M');
    chooseSubType("CONNECT");
    // Range and label part here: the range in force is already 0 to 8191, the label still shows
    // T's limit.
    EXPECT_EQ(model_.range(BrowseField::Address), (kdx::BrowseRange{0, 8191}));
    EXPECT_EQ(model_.rangeLabel(BrowseField::Address), "0 - 1599");

    // X: the address is clamped into the range in force, whichever entry was chosen.
    chooseLetter('R');
    // 12 is valid for a register. K then brings the range 0 to 7, X keeps it, and choosing the
    // clock entry clamps 12 to 7, shown as "0007".
    model_.editText(BrowseField::Address, "12");
    chooseLetter('K');
    chooseLetter('X');
    chooseSubType("C: Clock (Only Write)");
    EXPECT_EQ(enabledControls(model_), "channel resource subType");
    EXPECT_EQ(model_.text(BrowseField::Address), "0007");
    // Opens the range up to 8191, but the 12 does not come back: the clamped value has replaced
    // it.
    chooseSubType("R: Read time-stamp");
    EXPECT_EQ(enabledControls(model_), "channel resource subType address addressSpin");
    EXPECT_EQ(model_.rangeLabel(BrowseField::Address), "0 - 8191");
    EXPECT_EQ(model_.text(BrowseField::Address), "0007");
}

// The limit lies between block 3999, with offsets up to 383, and block 4000, with offsets up to
// 16384. Typing and spinning must both move the offset range, as either can cross it.
TEST_F(BrowseModelTest, BlockNumberSetsTheOffsetRange) {
    open("");
    chooseLetter('B');
    model_.editText(BrowseField::Address, "3999");
    EXPECT_EQ(model_.rangeLabel(BrowseField::Offset), "0 - 383");
    // One step up from 3999, the smallest change that switches the range.
    model_.spin(BrowseField::Address, 1);
    EXPECT_EQ(model_.text(BrowseField::Address), "4000");
    EXPECT_EQ(model_.range(BrowseField::Offset), (kdx::BrowseRange{0, 16384}));
    EXPECT_EQ(model_.rangeLabel(BrowseField::Offset), "0 - 16384");
    // An empty block number counts as one below 4000.
    model_.editText(BrowseField::Address, "");
    EXPECT_EQ(model_.rangeLabel(BrowseField::Offset), "0 - 383");

    // Only for data blocks.
    chooseLetter('R');
    model_.editText(BrowseField::Address, "4000");
    EXPECT_EQ(model_.rangeLabel(BrowseField::Offset), "0 - 383");
}

// ---- spins ----------------------------------------------------------------------------------

struct SpinCase {
    // One arrow click: the state before it, what was typed, and the text that must stand in the
    // field afterwards.
    const char *start; // the current address to open with
    bool longAddressing;
    BrowseField field;
    // Put in unchecked, so it may be empty, short or above the range; the spin has to cope with
    // it.
    const char *text; // typed before the arrow
    // 1 for the upper arrow, -1 for the lower.
    int step;
    const char *expected;
};

// Results are clamped, not wrapped: 4095 stays 4095 going up and 0 stays 0 going down. A value far
// outside lands on the limit, so 9999 with a step down gives 4095 and not 9998. An empty field
// counts as 0 and goes up to 1. The result is padded even if the number did not change, as "6" to
// "0006" for S.
TEST_F(BrowseModelTest, SpinsStepByOneWithinTheRange) {
    // clang-format off
    const SpinCase cases[] = {
        {"001R0012", false, BrowseField::Address, "0012", 1, "0013"},
        {"001R0012", false, BrowseField::Address, "0012", -1, "0011"},
        {"001R0012", false, BrowseField::Address, "4095", 1, "4095"},
        {"001R0012", false, BrowseField::Address, "0000", -1, "0000"},
        {"001R0012", false, BrowseField::Address, "9999", -1, "4095"},
        {"001R0012", false, BrowseField::Address, "", 1, "0001"},
        {"001T0012", false, BrowseField::Address, "1599", 1, "1599"},
        {"001S0002", false, BrowseField::Address, "6", 1, "0006"},
        {"001R0012", true, BrowseField::Address, "16383", 1, "16383"},
        {"001R0012", true, BrowseField::Address, "7", 1, "00008"},
        {"002B399900100", false, BrowseField::Offset, "383", 1, "00383"},
        {"002B399900100", false, BrowseField::Offset, "0", -1, "00000"},
        {"002B400000100", false, BrowseField::Offset, "16384", 1, "16384"},
        {"001R001205", false, BrowseField::Bit, "31", 1, "31"},
        {"001R001205", false, BrowseField::Bit, "0", -1, "00"},
        {"001R001205", false, BrowseField::Bit, "9", 1, "10"},
    };
    // clang-format on
    for (const SpinCase &c : cases) {
        // Start address, typed text and direction together name the case, as many rows share the
        // same start.
        SCOPED_TRACE(std::string(c.start) + " " + c.text + (c.step > 0 ? " up" : " down"));
        driver_.longAddressing = c.longAddressing ? 1 : 0;
        // A valid address is needed to enable the spin: the defaults leave it disabled until a
        // resource is chosen.
        ASSERT_TRUE(open(c.start));
        model_.editText(c.field, c.text);
        model_.spin(c.field, c.step);
        EXPECT_EQ(model_.text(c.field), c.expected);
    }
    // A flag has neither bit nor offset, so both spins are disabled and the zeros must remain.
    open("001F0017"); // a spin that is disabled does nothing
    model_.spin(BrowseField::Bit, 1);
    model_.spin(BrowseField::Offset, 1);
    EXPECT_EQ(model_.text(BrowseField::Bit), "00");
    EXPECT_EQ(model_.text(BrowseField::Offset), "00000");
}

// ---- field checks ---------------------------------------------------------------------------

TEST_F(BrowseModelTest, LeavingAFieldRewritesAValidValueWithLeadingZeros) {
    // Block 4000 gives both fields something to check. Typing 12 as the block number narrows the
    // offset range to 0 to 383, and the 7 typed next fits that as well.
    open("002B400000100");
    model_.editText(BrowseField::Address, "12");
    model_.leaveField(BrowseField::Address);
    model_.editText(BrowseField::Offset, "7");
    model_.leaveField(BrowseField::Offset);
    EXPECT_EQ(model_.text(BrowseField::Address), "0012");
    EXPECT_EQ(model_.text(BrowseField::Offset), "00007");
    // The bit has a width of its own, two digits, and needs an address whose bit box is ticked.
    open("001R001205");
    model_.editText(BrowseField::Bit, "3");
    model_.leaveField(BrowseField::Bit);
    EXPECT_EQ(model_.text(BrowseField::Bit), "03");
    EXPECT_THAT(messages_, IsEmpty());
}

// One refusal: what the user did before OK (or before leaving a field), and the one message.
struct RefusalCase {
    // Shown by SCOPED_TRACE, to tell the rows apart when one fails.
    const char *name;
    // Empty for a start from the defaults; the row then chooses its resource by letter.
    const char *start;
    bool longAddressing;
    char letter;         // '\0': keep the preset
    const char *subType; // nullptr: none chosen
    const char *address; // nullptr: as it is
    const char *offset;
    const char *bit;                  // not nullptr: the bit box is ticked first
    // The same checks are reached in two ways, by leaving the field and by OK, and the table mixes
    // them.
    std::optional<BrowseField> leave; // nothing: OK
    BrowseMessage message;
};

// Values sit just past the limits: 4096 for a register, 1600 for a counter, 384 as offset of block
// 3999, bit 32. The messages are compared literally. They carry the gate letter, the range in
// force and, for an empty address, the digit count of the addressing mode; a missing entry offers
// only OK, a value out of range OK and Cancel.
TEST_F(BrowseModelTest, RefusedFieldsAndChoicesShowTheirMessage) {
    const BrowseMessage::Icon none = Icon::None;
    // clang-format off
    const RefusalCase cases[] = {
        {"no sub-type X", "", false, 'X', nullptr, nullptr, nullptr, nullptr, {},
         {"Please select type of special gate", none, Buttons::Ok}},
        {"no sub-type M", "", false, 'M', nullptr, nullptr, nullptr, nullptr, {},
         {"Please select type of modem gate", none, Buttons::Ok}},
        {"no sub-type K", "", false, 'K', nullptr, nullptr, nullptr, nullptr, {},
         {"Please select type of Time gate", none, Buttons::Ok}},
        {"empty address", "001R0012", false, '\0', nullptr, "", nullptr, nullptr, {},
         {"Please put 4 digit address in 'Addess' field", Icon::Information, Buttons::Ok}},
        {"empty long address", "001R0012", true, '\0', nullptr, "", nullptr, nullptr, BrowseField::Address,
         {"Please put 5 digit address in 'Addess' field", Icon::Information, Buttons::Ok}},
        {"register above range", "001R0012", false, '\0', nullptr, "4096", nullptr, nullptr, {},
         {"Address field for gate type 'R': \nshould be in range: 0 - 4095", Icon::Warning, Buttons::OkCancel}},
        {"counter above range", "", false, 'C', nullptr, "1600", nullptr, nullptr, BrowseField::Address,
         {"Address field for gate type 'C': \nshould be in range: 0 - 1599", Icon::Warning, Buttons::OkCancel}},
        {"time-stamp buffer above range", "", false, 'X', "S: Status of time-stamp", "8192", nullptr, nullptr, {},
         {"Address field for gate type 'X': \nshould be in range: 0 - 8191", Icon::Warning, Buttons::OkCancel}},
        {"empty offset", "002B400000100", false, '\0', nullptr, nullptr, "", nullptr, {},
         {"Please put 5 digit offset in 'Offset' field", Icon::Information, Buttons::Ok}},
        {"offset 384 of block 3999", "", false, 'B', nullptr, "3999", "384", nullptr, {},
         {"Offset field for gate type 'B' in addres 0 - 8191: \nshould be in range: 0 - 383", Icon::Warning,
          Buttons::OkCancel}},
        {"offset left out of range", "002B400000100", false, '\0', nullptr, nullptr, "16385", nullptr,
         BrowseField::Offset,
         {"Offset field for gate type 'B' in addres 0 - 8191: \nshould be in range: 0 - 16384", Icon::Warning,
          Buttons::OkCancel}},
        {"empty bit", "001R0012", false, '\0', nullptr, nullptr, nullptr, "", {},
         {"Please put 2 digit bit number", none, Buttons::Ok}},
        {"bit 32", "001D0012", false, '\0', nullptr, nullptr, nullptr, "32", BrowseField::Bit,
         {"Bit field for gate type 'D': \nshould be in range: 0 - 31", Icon::Warning, Buttons::OkCancel}},
    };
    // clang-format on
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        driver_.longAddressing = c.longAddressing ? 1 : 0;
        open(c.start);
        // The order follows the dialog. The resource comes first, because it fills the sub-type
        // list and sets the range; the sub-type can then open the address field.
        if (c.letter != '\0') chooseLetter(c.letter);
        if (c.subType != nullptr) chooseSubType(c.subType);
        if (c.address != nullptr) model_.editText(BrowseField::Address, c.address);
        if (c.offset != nullptr) model_.editText(BrowseField::Offset, c.offset);
        if (c.bit != nullptr) {
            // The bit field is enabled only by the tick, so the box goes before the text.
            model_.clickBitBox(true);
            model_.editText(BrowseField::Bit, c.bit);
        }
        // Drops anything the preparation may have reported; only the final action counts.
        messages_.clear();
        if (c.leave) {
            model_.leaveField(*c.leave);
        } else {
            // A refused OK returns no address at all, not an empty one.
            EXPECT_EQ(model_.accept(), std::nullopt);
        }
        // Exactly one message: the check stops at the first thing it refuses.
        EXPECT_THAT(messages_, ElementsAre(c.message));
    }
}

// Checks run in order, the channel before the resource. The first part has a resource but no
// channel, the second a channel but no resource.
TEST_F(BrowseModelTest, OkWithoutChannelOrResourceIsRefused) {
    // Without a context the channel list is empty, so nothing can be selected in it.
    driver_.context = nullptr;
    open("");
    chooseLetter('R');
    EXPECT_EQ(model_.accept(), std::nullopt);

    // Gives the fixture's own context back to the driver; opening again then finds the channels.
    driver_.context = context_.get();
    open("001R0012");
    // -1 takes the selection away, as a combo box with no current entry would report it.
    model_.chooseResource(-1);
    EXPECT_EQ(model_.accept(), std::nullopt);
    // Leaving the address field needs the resource too, since its range depends on it. This gives
    // the third message, the same as for OK.
    model_.leaveField(BrowseField::Address);
    EXPECT_THAT(messages_, ElementsAre(BrowseMessage{"Please select channel/ref/station"},
                                       BrowseMessage{"Please select resource type"},
                                       BrowseMessage{"Please select resource type"}));
}

// ---- OK -------------------------------------------------------------------------------------

struct BuildCase {
    // One set of choices, made from the defaults, and the address that OK must return for them.
    bool singleReferenceChar;
    bool longAddressing;
    // Position in the channel list, not a channel number. With the fixture's channels 0, 1 and 2
    // the two happen to agree.
    int channel; // entry index
    char letter;
    const char *subType;
    // nullptr leaves the field alone, while "" empties it, which is no error where the sub-type
    // takes no number.
    const char *address;
    const char *offset;
    const char *bit; // not nullptr: tick the bit box
    const char *expected;
};

// Puts addresses together in the form the preset test takes them apart. Numbers are typed short
// and come out padded: 100 with bit 5 gives 001R010005, block 10 with offset 5 gives
// 002B001000005. The clock entry yields the word CLOCK, the two time-stamp entries of X only their
// letter and the buffer number. K keeps four digits even with long addressing, as its digits come
// from the list entry.
TEST_F(BrowseModelTest, OkBuildsTheAddressOfTheChoices) {
    // clang-format off
    const BuildCase cases[] = {
        {false, false, 1, 'R', nullptr, "12", nullptr, nullptr, "001R0012"},
        {false, false, 1, 'R', nullptr, "100", nullptr, "5", "001R010005"},
        {false, false, 0, 'C', nullptr, "1599", nullptr, "31", "000C159931"},
        {false, false, 2, 'Z', nullptr, "7", nullptr, "1", "002Z000701"},
        {false, false, 1, 'I', nullptr, "8191", nullptr, nullptr, "001I8191"},
        {false, false, 1, 'S', nullptr, "6", nullptr, nullptr, "001S0006"},
        {false, false, 2, 'B', nullptr, "4000", "16384", nullptr, "002B400016384"},
        {false, false, 2, 'B', nullptr, "10", "5", nullptr, "002B001000005"},
        {false, false, 1, 'K', "0003 - Month number", nullptr, nullptr, nullptr, "001K0003"},
        {false, true, 1, 'K', "0003 - Month number", nullptr, nullptr, nullptr, "001K0003"},
        {false, false, 1, 'M', "TIMESTAMP", "100", nullptr, nullptr, "001MTIMESTAMP0100"},
        {false, true, 1, 'M', "TIMESTAMP", "100", nullptr, nullptr, "001MTIMESTAMP00100"},
        {false, false, 1, 'M', "CONNECT", "", nullptr, nullptr, "001MCONNECT"},
        {false, false, 1, 'M', "STATUS", "", nullptr, nullptr, "001MSTATUS"},
        {false, false, 1, 'X', "C: Clock (Only Write)", "", nullptr, nullptr, "001XCLOCK"},
        {false, false, 1, 'X', "R: Read time-stamp", "20", nullptr, nullptr, "001XR0020"},
        {false, false, 1, 'X', "S: Status of time-stamp", "8191", nullptr, nullptr, "001XS8191"},
        {false, true, 1, 'R', nullptr, "16383", nullptr, nullptr, "001R16383"},
        {true, false, 2, 'F', nullptr, "17", nullptr, nullptr, "AF0017"},
        {true, false, 0, 'M', "TIMESTAMP", "8191", nullptr, nullptr, "PMTIMESTAMP8191"},
    };
    // clang-format on
    for (const BuildCase &c : cases) {
        SCOPED_TRACE(c.expected);
        // Both settings are read when the model opens, so they are set before it. With a reference
        // character entry 2 is written as A instead of 002.
        driver_.singleReferenceChar = c.singleReferenceChar ? 1 : 0;
        driver_.longAddressing = c.longAddressing ? 1 : 0;
        messages_.clear();
        // Starts from the defaults, so nothing in the result can come from a preset.
        open("");
        model_.chooseChannel(c.channel);
        // Resource before sub-type and fields, because it decides which of them exist and which
        // range applies.
        chooseLetter(c.letter);
        if (c.subType != nullptr) chooseSubType(c.subType);
        if (c.address != nullptr) model_.editText(BrowseField::Address, c.address);
        if (c.offset != nullptr) model_.editText(BrowseField::Offset, c.offset);
        if (c.bit != nullptr) {
            // Ticked even if only a number is to be typed: without the tick the bit is no part of
            // the address.
            model_.clickBitBox(true);
            model_.editText(BrowseField::Bit, c.bit);
        }
        // Compared as an optional, so a refusal shows up as a missing value and not as a different
        // text.
        EXPECT_EQ(model_.accept(), std::optional<std::string>(c.expected));
        EXPECT_THAT(messages_, IsEmpty());
    }
}

// Opening an address and pressing OK without a change must return it unaltered. This ties the two
// directions together: a form that is read but not written the same way, such as the word CLOCK or
// the digits of K, would show up here.
TEST_F(BrowseModelTest, OkReturnsThePresetAddress) {
    for (const char *address :
         {"001R0012", "002B400016384", "001MTIMESTAMP0100", "001XCLOCK", "001C010031", "001K0007", "000S0006"}) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(open(address));
        EXPECT_EQ(model_.accept(), std::optional<std::string>(address));
    }
    // Checked once after the loop; messages_ is not cleared in between, so a message from one of
    // the addresses would still be there.
    EXPECT_THAT(messages_, IsEmpty());
}

} // namespace
} // namespace kdxtest
