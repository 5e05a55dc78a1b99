// The dialog over the model on the offscreen platform, in a program that runs its own
// application: the form's texts, widgets mirroring the model, user input reaching it, message
// boxes, and the command's choice of the dialog's owner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <thread>

#include "driver/browser/browse_address.h"
#include "driver/browser/browse_dialog.h"
#include "model_fixture.h"
#include "qt_support.h"
#include "tests/support/driver_test_support.h"
#include "tools/kdxhost/request.h"

namespace kdxtest {
namespace {

using kdx::BrowseField;
using kdx::BrowseMessage;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps one QApplication alive around the whole test run. googletest calls SetUp() before the
// first test and TearDown() after the last, so a test body can build widgets without making an
// application itself.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication takes argc by reference and keeps argv, so both must outlive it; that is
        // why they are static and not locals that end with SetUp().
        static int argc = 1;
        static char name[] = "driver_browser_dialog_test";
        static char *argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
    }
    // Deleted here, while main() still runs, and not during static destruction.
    void TearDown() override { delete application_; }

private:
    QApplication *application_ = nullptr;
};

// The initialiser runs before main(), so the environment is registered in time for
// RUN_ALL_TESTS(). googletest owns the object from then on and deletes it; the pointer is there
// only to give the call a place at namespace scope.
const auto *const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Stands in for the message boxes as long as it lives: the constructor installs it, the destructor
// installs nullptr, which brings the real boxes back. A refused field thus leaves a record to
// compare and no modal box that a test would have to close.
class RecordingPrompter : public kdx::BrowsePrompter {
public:
    RecordingPrompter() { install(this); }
    ~RecordingPrompter() override { install(nullptr); }
    void show(QWidget *parent, const BrowseMessage &message) override {
        parents.push_back(parent);
        messages.push_back(message);
    }
    // Filled in step with messages: the same index in both vectors belongs to one show() call.
    std::vector<QWidget *> parents;
    std::vector<BrowseMessage> messages;
};

// Finds a widget by object name at any depth below the dialog. The type must match too: a widget
// of that name which is no T counts as missing, and the failure then gives the name that was
// looked for.
template <typename T>
T *child(QWidget &dialog, const char *name) {
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    if (widget == nullptr) ADD_FAILURE() << "no " << name;
    return widget;
}

// Entry texts in list order, so a comparison checks the order of the entries as well as their
// wording.
QStringList items(QComboBox *combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

// Which of the dialog's controls are enabled, in the names enabledControls() uses.
std::string enabledWidgets(QWidget &dialog) {
    // Object name on the left, word for the result on the right. The order of the rows is part of
    // the result: the string is compared whole with the one from enabledControls(), so both must
    // list the controls in the same order.
    const char *const names[][2] = {
        {"channelList", "channel"},   {"resourceList", "resource"},   {"subTypeList", "subType"},
        {"addressField", "address"},  {"addressSpin", "addressSpin"}, {"offsetField", "offset"},
        {"offsetSpin", "offsetSpin"}, {"bitBox", "bitBox"},           {"bitField", "bit"},
        {"bitSpin", "bitSpin"},
    };
    std::string text;
    for (const auto &name : names) {
        // Looked up as plain QWidget because the row mixes combo boxes, line edits and other
        // kinds. isEnabled() is also false for a widget whose parent is disabled.
        if (child<QWidget>(dialog, name[0])->isEnabled()) {
            text += text.empty() ? "" : " ";
            text += name[1];
        }
    }
    return text;
}

// Adds the dialog's needs to the model fixture: model_ and open() come from there, and the
// recorder is a member, so a test starts with empty message lists.
class BrowseDialogTest : public BrowseModelTest {
protected:
    // Shows the dialog and waits until it is the active window. Line edits get the focus only in
    // an active window, and the tests below depend on focus: keys go to the focused field, and
    // leaving a field is what starts its check.
    void showActive(QWidget &dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    RecordingPrompter prompter_;
};

// Texts are compared letter for letter, including spelling, line break and the blank at the end of
// the help text. A change of wording in the form has to be made here too.
TEST_F(BrowseDialogTest, FormCarriesTheDialogsTexts) {
    // An empty address presets nothing, so the range labels still show the texts of the form
    // itself.
    open("");
    kdx::BrowseDialog dialog(model_);
    EXPECT_EQ(dialog.windowTitle(), "Browse addres...");
    EXPECT_EQ(child<QGroupBox>(dialog, "channelGroup")->title(), "Channel / Ref / Station:");
    EXPECT_EQ(child<QGroupBox>(dialog, "tagGroup")->title(), "Tag:");
    const char *const labels[][2] = {
        {"resourceLabel", "Resource:"},
        {"subTypeLabel", "Special"},
        {"dataLabel", "Data:"},
        {"addressLabel", "Address"},
        {"offsetLabel", "Offset"},
        {"bitLabel", "Bit:"},
        {"rangesLabel", "Valid ranges"},
        {"addressRange", "0 - 4095"},
        {"offsetRange", "0 - 16384"},
        {"bitRange", "0 - 31"},
        {"helpText", "First, please choose channel (ref or station) number.\nThen please select resource type and "
                     "address of it in PLC. For analog resource it is possible to select a single bit also. "},
    };
    // The object name is printed with a mismatch, since the loop runs through one EXPECT line.
    for (const auto &label : labels) {
        EXPECT_EQ(child<QLabel>(dialog, label[0])->text(), QString::fromLatin1(label[1])) << label[0];
    }
    EXPECT_EQ(child<QCheckBox>(dialog, "bitBox")->text(), "Bit");
    auto *ok = child<QPushButton>(dialog, "okButton");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(child<QPushButton>(dialog, "cancelButton")->text(), "Cancel");
    // Four digits is the limit with short addressing; the model raises it to five when
    // longAddressing is set.
    EXPECT_EQ(child<QLineEdit>(dialog, "addressField")->maxLength(), 4);
    EXPECT_EQ(child<QLineEdit>(dialog, "offsetField")->maxLength(), 5);
    EXPECT_EQ(child<QLineEdit>(dialog, "bitField")->maxLength(), 2);
}

// The address 001R001205 splits into channel 001, resource R, address 0012 and bit 05, and the
// widgets must show these four parts. The second half opens an address without a bit and checks
// that the bit field is then closed.
TEST_F(BrowseDialogTest, PresetDialogShowsTheModel) {
    open("001R001205");
    kdx::BrowseDialog dialog(model_);
    showActive(dialog);
    auto *channels = child<QComboBox>(dialog, "channelList");
    EXPECT_EQ(items(channels), (QStringList{"000: OlanStation=5, (Press)", "001: OlanStation=1, (Line)",
                                            "002: OlanStation=2, (Remote)"}));
    EXPECT_EQ(channels->currentText(), "001: OlanStation=1, (Line)");
    EXPECT_EQ(child<QComboBox>(dialog, "resourceList")->count(), 14);
    EXPECT_EQ(child<QComboBox>(dialog, "resourceList")->currentText(), "R: Register (32-bit signed)");
    EXPECT_EQ(child<QLineEdit>(dialog, "addressField")->text(), "0012");
    EXPECT_EQ(child<QLineEdit>(dialog, "bitField")->text(), "05");
    EXPECT_TRUE(child<QCheckBox>(dialog, "bitBox")->isChecked());
    EXPECT_EQ(child<QLabel>(dialog, "addressRange")->text(), "0 - 4095");
    // Widgets against model: whatever the model says is enabled must be so on the screen.
    EXPECT_EQ(enabledWidgets(dialog), enabledControls(model_));

    // Opens the model anew for a second dialog; the first one is not looked at after this.
    open("001R0012");
    kdx::BrowseDialog plain(model_);
    showActive(plain);
    // Without a bit in the address the box can be ticked, but the bit field and its spin stay
    // disabled until it is.
    EXPECT_EQ(enabledWidgets(plain), "channel resource address addressSpin bitBox");
    const QString file = screenshot(&plain, QStringLiteral("browse_dialog_001R0012"));
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

// Measures the longest texts against the space the closed combo box really has, so that a long
// channel comment is not cut off.
TEST_F(BrowseDialogTest, TheClosedChannelBoxShowsItsEntriesWhole) {
    // Gives channel 1 a long comment: number, station, reference character and comment are the
    // arguments, and the entry becomes "001: OlanStation=1, (Press, serial line ...)".
    defineChannel(1, 1, 'Q', "Press, serial line COM1, Olan station 1, hall B north side");
    open("001R0012");
    kdx::BrowseDialog dialog(model_);
    showActive(dialog);
    auto *channels = child<QComboBox>(dialog, "channelList");
    QStyleOptionComboBox option;
    // Copies the widget's size and state into the option. The edit field's rectangle is computed
    // from it, hence only after the dialog has been shown and laid out.
    option.initFrom(channels);
    const QRect field =
        channels->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, channels);
    for (const QString &entry : items(channels)) {
        // The edit field leaves out the frame and the arrow, so its width is what the text may
        // use.
        EXPECT_LE(channels->fontMetrics().horizontalAdvance(entry), field.width()) << entry.toStdString();
    }
    screenshot(&dialog, QStringLiteral("browse_dialog_long_comment"));
}

// Plays a whole session: channel 2, counter, address typed and spun, bit ticked and typed, OK by
// keyboard. The result 002C001407 is put together from 002, C, 0014 and 07.
TEST_F(BrowseDialogTest, UserInputReachesTheModelAndOkReturnsTheAddress) {
    open("");
    kdx::BrowseDialog dialog(model_);
    showActive(dialog);
    child<QComboBox>(dialog, "channelList")->setCurrentIndex(2);
    child<QComboBox>(dialog, "resourceList")->setCurrentIndex(7); // C: Counter
    EXPECT_EQ(enabledWidgets(dialog), "channel resource address addressSpin bitBox");
    EXPECT_EQ(child<QLabel>(dialog, "addressRange")->text(), "0 - 1599");

    auto *address = child<QLineEdit>(dialog, "addressField");
    address->setFocus();
    // The field holds "0000" and takes four characters at most; without the selection the typed
    // digits would find no room.
    address->selectAll();
    // The x is dropped and the digits around it remain, so the model holds "15". It is not padded
    // while the user types.
    QTest::keyClicks(address, "1x5"); // digits only
    EXPECT_EQ(model_.text(BrowseField::Address), "15");
    // Up takes 15 to 16 and writes it with leading zeros; the two clicks down below take it
    // through 15 to 14.
    QTest::mouseClick(child<QToolButton>(dialog, "addressSpinUp"), Qt::LeftButton);
    EXPECT_EQ(address->text(), "0016");
    QTest::mouseClick(child<QToolButton>(dialog, "addressSpinDown"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(dialog, "addressSpinDown"), Qt::LeftButton);
    EXPECT_EQ(address->text(), "0014");

    QTest::mouseClick(child<QCheckBox>(dialog, "bitBox"), Qt::LeftButton);
    EXPECT_EQ(enabledWidgets(dialog), "channel resource address addressSpin bitBox bit bitSpin");
    auto *bit = child<QLineEdit>(dialog, "bitField");
    bit->setFocus();
    bit->selectAll();
    QTest::keyClicks(bit, "7");
    // Return in a line edit presses the dialog's default button, which is OK. The bit typed as 7
    // goes into the address as 07.
    QTest::keyClick(bit, Qt::Key_Return); // the default button
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.address(), "002C001407");
    EXPECT_THAT(prompter_.messages, IsEmpty());
}

// Tab out of the field starts the check. A valid value is padded silently, one out of range brings
// a message, and OK with that value must neither close the dialog nor yield an address.
TEST_F(BrowseDialogTest, LeavingAFieldChecksItAndRefusedOkKeepsTheDialogOpen) {
    open("001R0012");
    kdx::BrowseDialog dialog(model_);
    showActive(dialog);
    auto *address = child<QLineEdit>(dialog, "addressField");
    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, "12");
    QTest::keyClick(address, Qt::Key_Tab);
    EXPECT_EQ(address->text(), "0012");
    EXPECT_THAT(prompter_.messages, IsEmpty());

    // Tab has moved the focus on, so the field needs it back before it can be typed into and left
    // again.
    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, "5000");
    QTest::keyClick(address, Qt::Key_Tab);
    // 5000 lies above the upper limit of 4095 for registers.
    const BrowseMessage outOfRange{"Address field for gate type 'R': \nshould be in range: 0 - 4095",
                                   BrowseMessage::Icon::Warning, BrowseMessage::Buttons::OkCancel};
    EXPECT_THAT(prompter_.messages, ElementsAre(outOfRange));
    // The dialog itself is handed over as parent, so that a real message box would open on top of
    // it.
    EXPECT_THAT(prompter_.parents, ElementsAre(&dialog));

    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    // Only the last message is compared here, so the count of messages that the click brings is
    // left open.
    EXPECT_EQ(prompter_.messages.back(), outOfRange);
    EXPECT_TRUE(dialog.address().empty());

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(BrowseDialogTest, CancelClosesWithoutAnAddress) {
    open("001R0012");
    kdx::BrowseDialog dialog(model_);
    // Must be set up before exec(), which does not return until the dialog is closed; the click
    // comes from inside its event loop.
    const auto clicked = onModal(isBrowseDialog, [](QWidget *modal) {
        QTest::mouseClick(child<QPushButton>(*modal, "cancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // Shows that the click was really made, and that the dialog did not end in some other way.
    EXPECT_TRUE(*clicked);
    EXPECT_TRUE(dialog.address().empty());
}

TEST_F(BrowseDialogTest, MessageBoxesCarryCaptionTextIconAndButtons) {
    // Takes out the recorder that the fixture installed, since this test is about the boxes it
    // replaces.
    kdx::BrowsePrompter::install(nullptr); // the message boxes themselves
    // A message and the box it must become. The first row gives only a text and so checks the
    // defaults too: no icon and a single OK button.
    struct Case {
        BrowseMessage message;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } cases[] = {
        {{"Please select channel/ref/station"}, QMessageBox::NoIcon, QMessageBox::Ok},
        {{"Please put 5 digit offset in 'Offset' field", BrowseMessage::Icon::Information},
         QMessageBox::Information,
         QMessageBox::Ok},
        {{"Bit field for gate type 'R': \nshould be in range: 0 - 31", BrowseMessage::Icon::Warning,
          BrowseMessage::Buttons::OkCancel},
         QMessageBox::Warning,
         QMessageBox::Ok | QMessageBox::Cancel},
    };
    QWidget parent;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.text);
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget *owner = nullptr;
        // Set up before show(), because the box is modal. Its properties are copied while it is
        // open, and the OK click, a button present in each of the three cases, lets show() return.
        const auto seen = onModal([](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; },
                                  [&](QWidget *w) {
                                      auto *box = qobject_cast<QMessageBox *>(w);
                                      caption = box->windowTitle();
                                      text = box->text();
                                      icon = box->icon();
                                      buttons = box->standardButtons();
                                      owner = box->parentWidget();
                                      box->button(QMessageBox::Ok)->click();
                                  });
        kdx::BrowsePrompter::current().show(&parent, c.message);
        // If no box was seen, the copied values are only the initial ones and comparing them would
        // tell nothing.
        ASSERT_TRUE(*seen);
        EXPECT_EQ(caption, "Error");
        EXPECT_EQ(text, QString::fromStdString(c.message.text));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(owner, &parent);
    }
    // Puts the recorder back, so the fixture is left as its constructor set it up.
    kdx::BrowsePrompter::install(&prompter_);
}

// ---- the command in a host that runs its own application -------------------------------------

class BrowseCommandTest : public ::testing::Test {
protected:
    // Starts from a reset kernel simulation, a driver with its fields zeroed and a configuration
    // file that defines only channel 001, station 1, "Line".
    void SetUp() override {
        TvxSimReset();
        std::memset(&driver_, 0, sizeof driver_);
        workDir_.writeConfiguration(kBrowseDriver, "[General]\n[Ch001]\nOlanStation=1\nComment=Line\n");
    }
    // Runs command 16 on a browser of its own; `onDialog` sees the open dialog, which is then
    // cancelled.
    std::int32_t browse(char *text, void *owner, std::function<void(QWidget *)> onDialog = {}) {
        // The request only points to this record, so it has to live until browse() has returned.
        KdxBrowseRequest data{text, owner};
        KdxRequest request = kdxhost::makeRequest(KDX_BROWSE_ADDRESS, nullptr, kBrowseDriver, &data);
        // Registered before the call, as browse() returns only after the dialog is closed. The
        // caller's hook runs first, while the dialog is still open, and the Cancel click ends it.
        const auto shown = onModal(isBrowseDialog, [onDialog](QWidget *dialog) {
            if (onDialog) onDialog(dialog);
            QTest::mouseClick(child<QPushButton>(*dialog, "cancelButton"), Qt::LeftButton);
        });
        const std::int32_t result = browser_.browse(request);
        dialogShown_ = *shown;
        return result;
    }

    TempWorkDir workDir_;
    CTvxDrv driver_;
    // Built from driver_, which must therefore be declared before it.
    kdx::AddressBrowser browser_{driver_};
    bool dialogShown_ = false;
};

// An owner counts only if the kernel reports version 820 or later and the pointer is a top-level
// widget. The pairs 820 and 819 with the same window fix the limit; the other rows use 830, so
// that only the pointer decides.
TEST_F(BrowseCommandTest, CallersTopLevelWindowOwnsTheDialogFromKernel820On) {
    QWidget window;
    window.show();
    QWidget inner(&window);
    QObject notAWidget;
    struct Case {
        const char *name;
        std::uint16_t version;
        void *owner;
        QWidget *expected;
    } cases[] = {
        {"top-level window, 820", 820, &window, &window},
        {"top-level window, 819", 819, &window, nullptr},
        {"child widget", 830, &inner, nullptr},
        {"not a widget", 830, &notAWidget, nullptr},
        {"no window", 830, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TvxSimSetVersion(c.version, nullptr);
        // A browser of its own for each case, so nothing kept from another version can count.
        kdx::AddressBrowser browser(driver_);
        char text[kdx::kBrowseAddressSize] = "001R0012";
        KdxBrowseRequest data{text, c.owner};
        KdxRequest request = kdxhost::makeRequest(KDX_BROWSE_ADDRESS, nullptr, kBrowseDriver, &data);
        // A value that is neither null nor a real window: a handler that never ran could not pass
        // for "no owner".
        QWidget *parent = reinterpret_cast<QWidget *>(1);
        const auto shown = onModal(isBrowseDialog, [&parent](QWidget *dialog) {
            parent = dialog->parentWidget();
            QTest::mouseClick(child<QPushButton>(*dialog, "cancelButton"), Qt::LeftButton);
        });
        // The simulation's call count runs on through the cases, so only the difference is
        // compared.
        const std::int64_t clients = TvxSimCallCount("TvxMkClient");
        // 53 is the result of a cancelled dialog.
        EXPECT_EQ(browser.browse(request), 53);
        ASSERT_TRUE(*shown);
        EXPECT_EQ(parent, c.expected);
        // The version's client is registered and gone again before the dialog opens.
        EXPECT_EQ(TvxSimCallCount("TvxMkClient"), clients + 1);
        EXPECT_EQ(TvxSimClientCount(), 0u);
    }
}

// Without a client the version cannot be asked, as the call count of 0 at the end shows. The
// dialog must open all the same, only without the owner.
TEST_F(BrowseCommandTest, RefusedKernelClientOpensTheDialogWithoutOwner) {
    QWidget window;
    window.show();
    tvxsim::failNext("TvxMkClient", 4);
    char text[kdx::kBrowseAddressSize] = "001R0012";
    // Starts as the window, so the nullptr expected below has to come from the dialog.
    QWidget *parent = &window;
    EXPECT_EQ(browse(text, &window, [&parent](QWidget *dialog) { parent = dialog->parentWidget(); }), 53);
    EXPECT_TRUE(dialogShown_);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(TvxSimCallCount("TvxGetTvxkrnVer"), 0);
}

// OK path of the command: result 0, and the new address both in the caller's text and in the
// browser's buffer. The log shows the text as it came in, with its small r, and then as it went
// out.
TEST_F(BrowseCommandTest, OkWritesTheBuiltAddressIntoTheCallersText) {
    char text[kdx::kBrowseAddressSize] = "001r0012";
    KdxBrowseRequest data{text, nullptr};
    KdxRequest request = kdxhost::makeRequest(KDX_BROWSE_ADDRESS, nullptr, kBrowseDriver, &data);
    const auto shown = onModal(isBrowseDialog, [](QWidget *dialog) {
        child<QComboBox>(*dialog, "resourceList")->setCurrentIndex(9); // B: DataBlock
        auto *block = child<QLineEdit>(*dialog, "addressField");
        // setText() does not emit textEdited(), so the signal is emitted by hand to act as typing.
        // The block comes before the offset: only from block 4000 on may an offset reach 16384,
        // below that the limit is 383.
        block->setText("4000");
        emit block->textEdited(block->text());
        auto *offset = child<QLineEdit>(*dialog, "offsetField");
        offset->setText("16384");
        emit offset->textEdited(offset->text());
        QTest::mouseClick(child<QPushButton>(*dialog, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(browser_.browse(request), 0);
    EXPECT_TRUE(*shown);
    EXPECT_STREQ(text, "001B400016384");
    EXPECT_STREQ(browser_.buffer(), "001B400016384");
    EXPECT_TRUE(tvxsim::logHasSequence(
        {"KDXLMR: BrowseAddress(), rc=0, addr=001r0012", "KDXLMR: BrowseAddress(), rc=0, addr=001B400016384"}));
}

// Widgets belong to the application's thread, so a call from another one ends as cancelled, with
// 53 and the text unchanged.
TEST_F(BrowseCommandTest, RequestFromAnotherThreadThanTheApplicationsIsCancelled) {
    char text[kdx::kBrowseAddressSize] = "001R0012";
    KdxBrowseRequest data{text, nullptr};
    KdxRequest request = kdxhost::makeRequest(KDX_BROWSE_ADDRESS, nullptr, kBrowseDriver, &data);
    std::int32_t result = -1;
    // Joined at once, so result is written before it is read below. The -1 it starts with tells a
    // missing result from a cancelled one.
    std::thread([&] { result = browser_.browse(request); }).join();
    EXPECT_EQ(result, 53);
    EXPECT_STREQ(text, "001R0012");
    EXPECT_TRUE(tvxsim::logHasSequence(
        {"KDXLMR: BrowseAddress(), rc=0, addr=001R0012", "KDXLMR: BrowseAddress(), rc=53, addr=001R0012"}));
}

} // namespace
} // namespace kdxtest
