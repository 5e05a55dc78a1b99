// Command 16 with the native Windows dialog, driven by window messages from a second thread as
// a user would drive it: the dialog's resource, the preset from the current address, the
// address each resource kind builds, spins and the bit box, the message boxes, Cancel, and the
// caller's window as owner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/browser/browse_address.h"
#include "driver/browser/browse_dialog_ids.h"
#include "native_dialog_driver.h"
#include "sim/kernel/tvxsim.hpp"
#include "tests/support/driver_test_support.h"

namespace kdxtest {

// Runs browse() on the test's thread, where it returns only once the dialog is closed, while a
// DialogScript acts on the open dialog. Scripts copy what they see into locals, and the checks on
// those follow after finish(). A browser shows its dialog for one request only, so tests with
// several cases build one browser per case. The configuration must be written before the request.
// OK answers 0 and rewrites the caller's buffer; Cancel answers 53 and leaves it alone. PrintTo,
// which GoogleTest finds through the argument's namespace, spells out a message box when a
// comparison fails.
void PrintTo(const SeenMessageBox &box, std::ostream *out) {
    *out << "{\"" << box.caption << "\", \"" << box.text << "\", icon " << static_cast<int>(box.icon)
         << (box.cancelButton ? ", OK+Cancel" : ", OK") << (box.ownedByDialog ? ", owned" : ", not owned") << "}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint32_t kDriver = 7;

// Channel 000 has station 5, so a list entry that mixed up channel number and station number would
// not match the expected texts.
constexpr const char *kConfiguration = "[General]\n"
                                       "[Ch000]\nOlanStation=5\nComment=Press\n"
                                       "[Ch001]\nOlanStation=1\nComment=Line\n"
                                       "[Ch002]\nOlanStation=2\nComment=Remote\n";
// The list entry for Ch001: section number, station, then the comment in parentheses. Entries are
// compared and selected by their whole text, so this has to follow any change to that section.
constexpr const char *kLine = "001: OlanStation=1, (Line)";

// Command 16 of the test's driver for `data`.
KdxRequest requestFor(KdxBrowseRequest &data) {
    // Value-initialised, so members that are not set below are zero rather than leftovers from the
    // stack.
    KdxRequest request{};
    request.command = KDX_BROWSE_ADDRESS;
    request.driverNumber = kDriver;
    // The request keeps only a pointer, so `data` has to outlive the browse() call. Callers
    // therefore hold it in a named local next to the request.
    request.data = &data;
    return request;
}

// An expected box. The caption "Error" and ownership by the dialog are fixed here, so each
// comparison against it also fails for a box with another caption or without the dialog as owner.
SeenMessageBox box(const std::string &text, SeenMessageBox::Icon icon = SeenMessageBox::Icon::None,
                   bool cancelButton = false) {
    return SeenMessageBox{"Error", text, icon, cancelButton, true};
}

// The enabled controls of the dialog, by short name in the model's order.
std::string enabledControls(const NativeDialog &dialog) {
    // The order of this table is the order of the words in the result. Expected strings in the
    // tests are compared whole, so moving or renaming an entry changes all that contain it.
    const struct {
        int id;
        const char *name;
    } controls[] = {
        {IDC_BROWSE_CHANNEL, "channel"},
        {IDC_BROWSE_RESOURCE, "resource"},
        {IDC_BROWSE_SUBTYPE, "subType"},
        {IDC_BROWSE_ADDRESS, "address"},
        {IDC_BROWSE_ADDRESS_SPIN, "addressSpin"},
        {IDC_BROWSE_OFFSET, "offset"},
        {IDC_BROWSE_OFFSET_SPIN, "offsetSpin"},
        {IDC_BROWSE_BIT_BOX, "bitBox"},
        {IDC_BROWSE_BIT, "bit"},
        {IDC_BROWSE_BIT_SPIN, "bitSpin"},
    };
    std::string text;
    for (const auto &control : controls) {
        if (dialog.enabled(control.id)) {
            // The space goes in front of each name but the first, so there is none at the end:
            // channel and resource alone give "channel resource".
            text += text.empty() ? "" : " ";
            text += control.name;
        }
    }
    return text;
}

// Gives each test its own work directory, a zeroed driver block and one browser. As a browser
// serves once, browse() can bring up the dialog once per test; further dialogs in the same test
// need a local AddressBrowser.
class NativeBrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        TvxSimReset();
        // SetUp runs after the members are constructed, so browser_ has already been handed
        // driver_ when it is zeroed here. No request may be made before this point.
        std::memset(&driver_, 0, sizeof driver_);
        workDir_.writeConfiguration(kDriver, kConfiguration);
    }

    // Command 16 for `text` on a browser of its own, with `script` acting on the dialog.
    std::int32_t browse(char *text, const std::function<void(NativeDialog &)> &script, void *owner = nullptr) {
        // The caller's buffer itself goes into the request, so a test sees the address written on
        // OK directly in its own array.
        KdxBrowseRequest data{text, owner};
        const KdxRequest request = requestFor(data);
        // Has to exist before browse() is called: that call does not return until the dialog
        // closes, and nothing else here would close it.
        DialogScript driving(script);
        const std::int32_t result = browser_.browse(request);
        // Comes before the return, so that variables captured by the script are read by the test
        // only after the script is done.
        dialogShown_ = driving.finish();
        leftOpen_ = driving.cancelledLeftOpen();
        return result;
    }

    TempWorkDir workDir_;
    CTvxDrv driver_;
    // Declared after driver_, because members are built in declaration order and this one is
    // constructed from it.
    kdx::AddressBrowser browser_{driver_};
    bool dialogShown_ = false;
    bool leftOpen_ = false;
};

TEST_F(NativeBrowseTest, DialogIsTheResourceWithItsTextsLayoutAndDefaults) {
    std::string caption;
    std::pair<int, int> size;
    std::vector<std::string> labels;
    std::string bitBox, ok, cancel, enabled, channel, resource, ranges;
    std::vector<std::string> channels, resources, texts;
    std::vector<int> limits;
    char text[kdx::kBrowseAddressSize] = "not an address";
    // Everything is read before the click on Cancel, since the controls are gone once the dialog
    // closes. Checking afterwards also means that a wrong text cannot stop the script before it
    // closes the dialog.
    const std::int32_t result = browse(text, [&](NativeDialog &d) {
        caption = d.caption();
        size = d.sizeInDialogUnits();
        labels = d.labels();
        bitBox = d.text(IDC_BROWSE_BIT_BOX);
        ok = d.text(kOkButtonId);
        cancel = d.text(kCancelButtonId);
        channels = d.items(IDC_BROWSE_CHANNEL);
        resources = d.items(IDC_BROWSE_RESOURCE);
        channel = d.selected(IDC_BROWSE_CHANNEL);
        resource = d.selected(IDC_BROWSE_RESOURCE);
        enabled = enabledControls(d);
        for (const int id : {IDC_BROWSE_ADDRESS, IDC_BROWSE_OFFSET, IDC_BROWSE_BIT}) {
            texts.push_back(d.text(id));
            limits.push_back(d.limit(id));
        }
        ranges = d.text(IDC_BROWSE_ADDRESS_RANGE) + " | " + d.text(IDC_BROWSE_OFFSET_RANGE) + " | " +
                 d.text(IDC_BROWSE_BIT_RANGE);
        d.click(kCancelButtonId);
    });
    EXPECT_EQ(result, 53);
    ASSERT_TRUE(dialogShown_);
    EXPECT_FALSE(leftOpen_);
    EXPECT_EQ(caption, "Browse addres...");
    // Dialog units scale with the dialog's font, so the expected size does not depend on the
    // pixels of the screen the test runs on.
    EXPECT_EQ(size, std::make_pair(269, 203));
    EXPECT_THAT(labels, ElementsAre("Channel / Ref / Station:", "Tag:", "Resource:", "Special", "Data:", "Address",
                                    "Offset", "Bit:", "Valid ranges",
                                    "First, please choose channel (ref or station) number.\nThen please select "
                                    "resource type and address of it in PLC. For analog resource it is possible to "
                                    "select a single bit also. "));
    EXPECT_EQ(bitBox, "Bit");
    EXPECT_EQ(ok, "OK");
    EXPECT_EQ(cancel, "Cancel");
    EXPECT_THAT(channels, ElementsAre("000: OlanStation=5, (Press)", kLine, "002: OlanStation=2, (Remote)"));
    EXPECT_EQ(resources.size(), 14u);
    EXPECT_EQ(resources.front(), "I: Input");
    EXPECT_EQ(resources.back(), "X: Other special tags");
    // An invalid address: the first channel and resource, the address field open, the
    // labels' template texts.
    EXPECT_EQ(channel, "000: OlanStation=5, (Press)");
    EXPECT_EQ(resource, "I: Input");
    EXPECT_EQ(enabled, "channel resource address");
    EXPECT_THAT(texts, ElementsAre("0000", "00000", "00"));
    // The limits are the digit counts of the three template texts: four for "0000", five for
    // "00000" and two for "00".
    EXPECT_THAT(limits, ElementsAre(4, 5, 2));
    EXPECT_EQ(ranges, "0 - 4095 | 0 - 16384 | 0 - 31");
    EXPECT_STREQ(text, "not an address");
    EXPECT_TRUE(tvxsim::logHas("KDXLMR: BrowseAddressProc(): Current address of gate is not ok - used defaults"));
}

// An address is a three-digit channel, the resource letter and its fields. 001R001205 splits into
// channel 001, R, address 0012 and bit 05; 001B399900100 into 001, B, address 3999 and offset
// 00100. Channel 001 is the second list entry, so a preset that fell back to the first one would
// show. Parts the text does not have stay at zeros.
TEST_F(NativeBrowseTest, ValidCurrentAddressPresetsTheControls) {
    // For K the digits pick the sub type and not the address: 001K0003 selects "0003 - Month
    // number" while the address field stays at 0000 and disabled.
    struct Case {
        const char *address;
        const char *resource;
        const char *subType;
        const char *fields; // address, offset, bit
        bool bitTicked;
        const char *enabled;
        const char *ranges; // address, offset
    } cases[] = {
        {"001R001205", "R: Register (32-bit signed)", "", "0012 00000 05", true,
         "channel resource address addressSpin bitBox bit bitSpin", "0 - 4095 | 0 - 16384"},
        {"001E0012", "E: Register (Floating point)", "", "0012 00000 00", false,
         "channel resource address addressSpin bitBox", "0 - 4095 | 0 - 16384"},
        {"001B399900100", "B: DataBlock", "", "3999 00100 00", false,
         "channel resource address addressSpin offset offsetSpin", "0 - 8191 | 0 - 383"},
        {"001K0003", "K: Time", "0003 - Month number", "0000 00000 00", false, "channel resource subType",
         "0 - 7 | 0 - 16384"},
        {"001MTIMESTAMP0100", "M: Modem (Special modem tag)", "TIMESTAMP", "0100 00000 00", false,
         "channel resource subType address addressSpin", "0 - 8191 | 0 - 16384"},
        {"001XS0012", "X: Other special tags", "S: Status of time-stamp", "0012 00000 00", false,
         "channel resource subType address addressSpin", "0 - 8191 | 0 - 16384"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        // New for each case, because a browser that has answered one request shows no second
        // dialog.
        kdx::AddressBrowser browser(driver_);
        std::string channel, resource, subType, fields, enabled, ranges;
        bool ticked = false;
        char text[kdx::kBrowseAddressSize] = {};
        // A writable copy is needed, as OK writes the address back into this buffer.
        std::strcpy(text, c.address);
        KdxBrowseRequest data{text, nullptr};
        const KdxRequest request = requestFor(data);
        DialogScript driving([&](NativeDialog &d) {
            channel = d.selected(IDC_BROWSE_CHANNEL);
            resource = d.selected(IDC_BROWSE_RESOURCE);
            subType = d.selected(IDC_BROWSE_SUBTYPE);
            fields = d.text(IDC_BROWSE_ADDRESS) + " " + d.text(IDC_BROWSE_OFFSET) + " " + d.text(IDC_BROWSE_BIT);
            ticked = d.checked(IDC_BROWSE_BIT_BOX);
            enabled = enabledControls(d);
            ranges = d.text(IDC_BROWSE_ADDRESS_RANGE) + " | " + d.text(IDC_BROWSE_OFFSET_RANGE);
            d.click(kOkButtonId);
        });
        EXPECT_EQ(browser.browse(request), 0);
        // Without a dialog the captured strings would still be empty and the comparisons below
        // meaningless. The assertion ends the whole test, not just this case.
        ASSERT_TRUE(driving.finish());
        EXPECT_EQ(channel, kLine);
        EXPECT_EQ(resource, c.resource);
        EXPECT_EQ(subType, c.subType);
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(ticked, c.bitTicked);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(ranges, c.ranges);
        // OK on the preset hands the same address back.
        EXPECT_STREQ(text, c.address);
    }
}

// What a user does in the dialog before OK: a list entry or a field text per step.
struct Step {
    int id;
    // For the three lists, the full text of the entry; for a field, the digits to type. The bit
    // box is only clicked, so its value is not used.
    const char *value;
};

// Typed numbers are padded to the field's width: on channel 002, address 12 and bit 7 give
// 002R001207. With ADDRESS=CHAR the channel's Ref letter replaces the three digits, as in AF0017,
// and long addressing widens the time stamp's address from 0100 to 00100. Cases that choose no
// channel start from an empty text and so get the first one, 000.
TEST_F(NativeBrowseTest, EachResourceKindGivesItsAddressText) {
    struct Case {
        const char *name;
        const char *configuration; // none: the fixture's
        std::vector<Step> steps;
        const char *expected;
    } cases[] = {
        {"register with bit",
         nullptr,
         {{IDC_BROWSE_CHANNEL, "002: OlanStation=2, (Remote)"},
          {IDC_BROWSE_RESOURCE, "R: Register (32-bit signed)"},
          {IDC_BROWSE_ADDRESS, "12"},
          {IDC_BROWSE_BIT_BOX, ""},
          {IDC_BROWSE_BIT, "7"}},
         "002R001207"},
        {"flag in reference mode",
         "[General]\nADDRESS=CHAR\n[Ch001]\nRef=Q\n[Ch002]\nRef=A\nOlanStation=2\n",
         {{IDC_BROWSE_CHANNEL, "002: Ref=A, OlanStation=2, ()"},
          {IDC_BROWSE_RESOURCE, "F: Flag"},
          {IDC_BROWSE_ADDRESS, "17"}},
         "AF0017"},
        {"data block 4000",
         nullptr,
         {{IDC_BROWSE_RESOURCE, "B: DataBlock"}, {IDC_BROWSE_ADDRESS, "4000"}, {IDC_BROWSE_OFFSET, "16384"}},
         "000B400016384"},
        {"time", nullptr, {{IDC_BROWSE_RESOURCE, "K: Time"}, {IDC_BROWSE_SUBTYPE, "0003 - Month number"}}, "000K0003"},
        {"modem time stamp",
         nullptr,
         {{IDC_BROWSE_RESOURCE, "M: Modem (Special modem tag)"},
          {IDC_BROWSE_SUBTYPE, "TIMESTAMP"},
          {IDC_BROWSE_ADDRESS, "100"}},
         "000MTIMESTAMP0100"},
        {"modem time stamp, long addressing",
         "[General]\nENABLE_LONG_ADDRESSING=YES\n[Ch000]\nOlanStation=1\n",
         {{IDC_BROWSE_RESOURCE, "M: Modem (Special modem tag)"},
          {IDC_BROWSE_SUBTYPE, "TIMESTAMP"},
          {IDC_BROWSE_ADDRESS, "100"}},
         "000MTIMESTAMP00100"},
        {"modem word",
         nullptr,
         {{IDC_BROWSE_RESOURCE, "M: Modem (Special modem tag)"}, {IDC_BROWSE_SUBTYPE, "DISCONNECT"}},
         "000MDISCONNECT"},
        {"clock, no address asked",
         nullptr,
         {{IDC_BROWSE_RESOURCE, "X: Other special tags"}, {IDC_BROWSE_SUBTYPE, "C: Clock (Only Write)"}},
         "000XCLOCK"},
        {"read time stamps",
         nullptr,
         {{IDC_BROWSE_RESOURCE, "X: Other special tags"},
          {IDC_BROWSE_SUBTYPE, "R: Read time-stamp"},
          {IDC_BROWSE_ADDRESS, "12"}},
         "000XR0012"},
        {"status", nullptr, {{IDC_BROWSE_RESOURCE, "S: Status (TMX status)"}, {IDC_BROWSE_ADDRESS, "6"}}, "000S0006"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written for each case, even those without a configuration of their own, since the case
        // before may have left a different one: "data block 4000" follows the one in reference
        // mode.
        workDir_.writeConfiguration(kDriver, c.configuration != nullptr ? c.configuration : kConfiguration);
        std::memset(&driver_, 0, sizeof driver_); // as a fresh load has it
        kdx::AddressBrowser browser(driver_);
        char text[kdx::kBrowseAddressSize] = "";
        KdxBrowseRequest data{text, nullptr};
        const KdxRequest request = requestFor(data);
        // Entries not found are collected and reported after the dialog has closed, so a wrong
        // text in a step shows up by name and not just as a wrong address.
        std::vector<std::string> missing;
        DialogScript driving([&](NativeDialog &d) {
            // Steps run in the order given. A case names its resource before the sub type, address
            // or offset, because the resource decides which of those controls are open.
            for (const Step &step : c.steps) {
                if (step.id == IDC_BROWSE_BIT_BOX) {
                    d.click(step.id);
                    // The bit field opens only with the box ticked, so the script waits for the
                    // tick before the next step types into that field.
                    NativeDialog::waitUntil([&] { return d.checked(step.id); });
                } else if (step.id == IDC_BROWSE_CHANNEL || step.id == IDC_BROWSE_RESOURCE ||
                           step.id == IDC_BROWSE_SUBTYPE) {
                    if (!d.select(step.id, step.value)) missing.push_back(step.value);
                } else {
                    d.type(step.id, step.value);
                }
            }
            d.click(kOkButtonId);
        });
        EXPECT_EQ(browser.browse(request), 0);
        ASSERT_TRUE(driving.finish());
        EXPECT_FALSE(driving.cancelledLeftOpen());
        EXPECT_THAT(missing, IsEmpty());
        EXPECT_STREQ(text, c.expected);
    }
}

TEST_F(NativeBrowseTest, ReturnIsOkAndEscapeIsCancel) {
    char text[kdx::kBrowseAddressSize] = "001R0012";
    EXPECT_EQ(browse(text,
                     [](NativeDialog &d) {
                         d.focus(IDC_BROWSE_ADDRESS);
                         d.type(IDC_BROWSE_ADDRESS, "40");
                         d.pressReturn(IDC_BROWSE_ADDRESS);
                     }),
              0);
    EXPECT_FALSE(leftOpen_);
    EXPECT_STREQ(text, "001R0040");

    // The first browser has served its request, so Escape needs another. It starts from the buffer
    // the first dialog wrote, 001R0040, and typing 41 must leave no trace in it.
    kdx::AddressBrowser second(driver_);
    KdxBrowseRequest data{text, nullptr};
    const KdxRequest request = requestFor(data);
    DialogScript driving([](NativeDialog &d) {
        d.type(IDC_BROWSE_ADDRESS, "41");
        d.pressEscape(IDC_BROWSE_ADDRESS);
    });
    EXPECT_EQ(second.browse(request), 53);
    ASSERT_TRUE(driving.finish());
    EXPECT_FALSE(driving.cancelledLeftOpen());
    EXPECT_STREQ(text, "001R0040");
}

TEST_F(NativeBrowseTest, ChannelListOpensWideEnoughForLongComments) {
    workDir_.writeConfiguration(kDriver, "[General]\n[Ch001]\nOlanStation=1\n"
                                         "Comment=Press, serial line COM1, Olan station 1, hall B north side\n");
    int dropped = 0;
    int widest = 0;
    char text[kdx::kBrowseAddressSize] = "001R0012";
    browse(text, [&](NativeDialog &d) {
        dropped = d.droppedWidth(IDC_BROWSE_CHANNEL);
        widest = d.widestEntry(IDC_BROWSE_CHANNEL);
        d.click(kCancelButtonId);
    });
    // Rules out an entry that was never measured: with widest still 0, almost any list width would
    // pass the next check.
    EXPECT_GT(widest, 0);
    // Strictly greater, so that the longest entry fits with some room left over.
    EXPECT_GT(dropped, widest);
}

TEST_F(NativeBrowseTest, SpinsStepWithinTheRangeAndTheBitBoxOpensTheBitField) {
    std::vector<std::string> seen;
    std::string enabledBefore, enabledTicked;
    // One below the last counter, so the first step up reaches 1599 and the second has to stay
    // there. The step down then gives 1598, the address that OK returns.
    char text[kdx::kBrowseAddressSize] = "001C1598";
    const std::int32_t result = browse(text, [&](NativeDialog &d) {
        d.scroll(IDC_BROWSE_ADDRESS_SPIN, true);
        seen.push_back(d.text(IDC_BROWSE_ADDRESS));
        d.scroll(IDC_BROWSE_ADDRESS_SPIN, true); // 1599 is the last counter
        seen.push_back(d.text(IDC_BROWSE_ADDRESS));
        d.scroll(IDC_BROWSE_ADDRESS_SPIN, false);
        seen.push_back(d.text(IDC_BROWSE_ADDRESS));
        enabledBefore = enabledControls(d);
        d.click(IDC_BROWSE_BIT_BOX);
        // Waits for the click to take effect; otherwise the list of enabled controls could be
        // taken, and the bit spin scrolled, too early.
        NativeDialog::waitUntil([&] { return d.enabled(IDC_BROWSE_BIT); });
        enabledTicked = enabledControls(d);
        d.scroll(IDC_BROWSE_BIT_SPIN, false); // 0 is the first bit
        d.scroll(IDC_BROWSE_BIT_SPIN, true);
        seen.push_back(d.text(IDC_BROWSE_BIT));
        d.click(kOkButtonId);
    });
    EXPECT_EQ(result, 0);
    // The last entry comes from two bit steps: down from 0 stays at 0, then up gives 01. Had the
    // first step wrapped round or gone below zero, the second would not end there.
    EXPECT_THAT(seen, ElementsAre("1599", "1599", "1598", "01"));
    EXPECT_EQ(enabledBefore, "channel resource address addressSpin bitBox");
    EXPECT_EQ(enabledTicked, "channel resource address addressSpin bitBox bit bitSpin");
    EXPECT_STREQ(text, "001C159801");
}

TEST_F(NativeBrowseTest, RefusedFieldsShowTheirBoxesAndKeepTheDialogOpen) {
    // One entry per answered box, in the order they came up. The optional lets a box that did not
    // appear be told from one with a wrong text.
    std::vector<std::optional<SeenMessageBox>> boxes;
    std::string rewritten;
    bool stillOpen = false;
    char text[kdx::kBrowseAddressSize] = "001R0012";
    const std::int32_t result = browse(text, [&](NativeDialog &d) {
        // Leaving a field checks it: a valid value is rewritten with leading zeros...
        d.focus(IDC_BROWSE_ADDRESS);
        d.type(IDC_BROWSE_ADDRESS, "7");
        d.focus(IDC_BROWSE_RESOURCE);
        NativeDialog::waitUntil([&] { return d.text(IDC_BROWSE_ADDRESS) == "0007"; });
        rewritten = d.text(IDC_BROWSE_ADDRESS);
        // ...one out of range is refused with a warning.
        d.focus(IDC_BROWSE_ADDRESS);
        d.type(IDC_BROWSE_ADDRESS, "5000");
        d.focus(IDC_BROWSE_RESOURCE);
        // Each box is answered before the next action, since the dialog takes no input while a
        // message box of its own is open.
        boxes.push_back(d.answerMessageBox());
        // OK checks again and stays open.
        d.click(kOkButtonId);
        // 5000 is still in the field, so OK has to refuse it with the same warning as leaving the
        // field did.
        boxes.push_back(d.answerMessageBox());
        d.type(IDC_BROWSE_ADDRESS, "");
        d.click(kOkButtonId);
        boxes.push_back(d.answerMessageBox());
        d.select(IDC_BROWSE_RESOURCE, "B: DataBlock");
        d.type(IDC_BROWSE_ADDRESS, "3999");
        // One above the limit: data blocks up to 3999 take offsets 0 - 383, while block 4000
        // accepts 16384 in the test of address texts.
        d.type(IDC_BROWSE_OFFSET, "384");
        d.click(kOkButtonId);
        boxes.push_back(d.answerMessageBox());
        d.type(IDC_BROWSE_OFFSET, "");
        d.click(kOkButtonId);
        boxes.push_back(d.answerMessageBox());
        // Read before the click on Cancel, to show that none of the refusals closed the dialog.
        stillOpen = d.open();
        d.click(kCancelButtonId);
    });
    EXPECT_EQ(result, 53);
    EXPECT_FALSE(leftOpen_);
    EXPECT_EQ(rewritten, "0007");
    using Icon = SeenMessageBox::Icon;
    // Values out of range give a warning with OK and Cancel; empty fields give an information box
    // with OK only.
    EXPECT_THAT(boxes,
                ElementsAre(box("Address field for gate type 'R': \nshould be in range: 0 - 4095", Icon::Warning, true),
                            box("Address field for gate type 'R': \nshould be in range: 0 - 4095", Icon::Warning, true),
                            box("Please put 4 digit address in 'Addess' field", Icon::Information),
                            box("Offset field for gate type 'B' in addres 0 - 8191: \nshould be in range: 0 - 383",
                                Icon::Warning, true),
                            box("Please put 5 digit offset in 'Offset' field", Icon::Information)));
    EXPECT_TRUE(stillOpen);
    EXPECT_STREQ(text, "001R0012");
}

// With no channel section the list is empty and nothing can be selected. The single expected box
// shows that the missing channel is what OK reports.
TEST_F(NativeBrowseTest, OkWithoutChoicesAsksForThem) {
    std::vector<std::optional<SeenMessageBox>> boxes;
    workDir_.writeConfiguration(kDriver, "[General]\n"); // no channel to choose
    char text[kdx::kBrowseAddressSize] = "";
    const std::int32_t result = browse(text, [&](NativeDialog &d) {
        d.click(kOkButtonId);
        boxes.push_back(d.answerMessageBox());
        d.click(kCancelButtonId);
    });
    EXPECT_EQ(result, 53);
    EXPECT_THAT(boxes, ElementsAre(box("Please select channel/ref/station")));
}

TEST_F(NativeBrowseTest, CancelAnswers53LeavesTheTextAndTheBrowserServesOnce) {
    // The lower-case letter makes a rewrite visible: a text rebuilt from the controls would have
    // an upper-case R, as the test of OK shows.
    char text[kdx::kBrowseAddressSize] = "001r0012";
    EXPECT_EQ(browse(text,
                     [](NativeDialog &d) {
                         d.type(IDC_BROWSE_ADDRESS, "99");
                         d.click(kCancelButtonId);
                     }),
              53);
    EXPECT_TRUE(dialogShown_);
    EXPECT_FALSE(leftOpen_);
    EXPECT_STREQ(text, "001r0012");
    // The address is logged twice, on entry with rc=0 and at the end with the result, so the order
    // of the two lines matters.
    EXPECT_TRUE(tvxsim::logHasSequence(
        {"KDXLMR: BrowseAddress(), rc=0, addr=001r0012", "KDXLMR: BrowseAddress(), rc=53, addr=001r0012"}));

    // The second request of the load: no dialog.
    KdxBrowseRequest data{text, nullptr};
    const KdxRequest request = requestFor(data);
    // No DialogScript is running here, so a dialog would have nobody to close it and the call
    // would not return. The request is answered with the same 53 as Cancel, and the text stays.
    EXPECT_EQ(browser_.browse(request), 53);
    EXPECT_STREQ(text, "001r0012");
}

TEST_F(NativeBrowseTest, OkWritesTheAddressAndLogsIt) {
    char text[kdx::kBrowseAddressSize] = "001r0012";
    EXPECT_EQ(browse(text, [](NativeDialog &d) { d.click(kOkButtonId); }), 0);
    // OK builds the text anew from the controls, hence the upper-case R although nothing was
    // changed. The browser's own buffer holds the same text.
    EXPECT_STREQ(text, "001R0012");
    EXPECT_STREQ(browser_.buffer(), "001R0012");
    EXPECT_TRUE(tvxsim::logHasSequence(
        {"KDXLMR: BrowseAddress(), rc=0, addr=001r0012", "KDXLMR: BrowseAddress(), rc=0, addr=001R0012"}));
}

TEST_F(NativeBrowseTest, CallersWindowOwnsTheDialogFromKernel820On) {
    TestWindow host;
    // The owner is used only from version 820 on, so 819 and 820 mark the two sides of the limit.
    // With the kernel client refused, with a handle that names no window, or with none at all, the
    // dialog still opens but has no owner.
    struct Case {
        const char *name;
        std::uint16_t version;
        bool refuseClient;
        void *owner;
        void *expected;
    } cases[] = {
        {"window, 820", 820, false, host.handle(), host.handle()},
        {"window, 900", 900, false, host.handle(), host.handle()},
        {"window, 819", 819, false, host.handle(), nullptr},
        {"refused kernel client", 830, true, host.handle(), nullptr},
        {"not a window", 830, false, reinterpret_cast<void *>(0x7FFF0), nullptr},
        {"no window", 830, false, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TvxSimSetVersion(c.version, nullptr);
        if (c.refuseClient) {
            // Set right before the request, so that the refusal meets the client the browser makes
            // and not some other one.
            tvxsim::failNext("TvxMkClient", 4);
        }
        kdx::AddressBrowser browser(driver_);
        char text[kdx::kBrowseAddressSize] = "001R0012";
        KdxBrowseRequest data{text, c.owner};
        const KdxRequest request = requestFor(data);
        // Starts as a value that is neither null nor the host's handle, so a script that never
        // stored the owner cannot pass for a dialog without one.
        void *owner = reinterpret_cast<void *>(1);
        bool hostDisabled = false;
        DialogScript driving([&](NativeDialog &d) {
            owner = d.owner();
            // Must be read while the dialog is open, because the host is enabled again once it
            // closes.
            hostDisabled = !host.enabled();
            d.click(kCancelButtonId);
        });
        EXPECT_EQ(browser.browse(request), 53);
        ASSERT_TRUE(driving.finish());
        EXPECT_EQ(owner, c.expected);
        // A modal dialog keeps its owner from input while it is open.
        EXPECT_EQ(hostDisabled, c.expected != nullptr);
        EXPECT_TRUE(host.enabled());
        // Whatever client the request made has to be given back by the time it returns, also when
        // it was cancelled.
        EXPECT_EQ(TvxSimClientCount(), 0u);
    }
}

} // namespace
} // namespace kdxtest
