// The configurator's small dialogs on their own: texts, ranges, refusals and results.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "configurator/dialogs.h"
#include "configurator/help.h"
#include "configurator/spin_boxes.h"
#include "configurator/widgets/banner_label.h"
#include "platform/environment.h"
#include "platform/registry.h"
#include "recording_prompter.h"
#include "tests/support/qt_environment.h"
#include "ui_about_dialog.h"
#include "ui_comment_dialog.h"
#include "ui_directory_dialog.h"
#include "ui_driver_number_dialog.h"
#include "ui_modem_dialog.h"
#include "ui_reference_dialog.h"
#include "working_directory.h"

namespace {

// Drives the configurator's dialogs through their widgets and checks what they show, refuse and
// return. A typical test builds a dialog from start values, shows it without a modal loop, changes
// widgets by clicks, keys or setters, presses OK and reads the result from the dialog object.
// Messages and folder requests end up in the fixture's prompter, so a refusal can be checked
// without a real message box. The directory tests also redirect the registry to a file, which has
// to be filled before the dialog is built.
QStringList entries(const QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts.push_back(box->itemText(i));
    return texts;
}

// click() runs the connected slots before it returns, so a test can check the result or the
// recorded message on the next line. The box must have an Ok button, since button() returns null
// otherwise.
void pressOk(QDialogButtonBox *buttons) { buttons->button(QDialogButtonBox::Ok)->click(); }

// Replaces a spin box's text by typing.
void type(QAbstractSpinBox *box, const QString &text) {
    // Works with key events instead of setting a value, so that out-of-range or non-numeric input
    // reaches the box the way a user would enter it.
    box->setFocus();
    box->selectAll();
    // Clears the selected text explicitly: for an empty string keyClicks sends nothing, and the
    // old number would stay in the box.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// Base of the dialog tests. GoogleTest builds a new fixture object for every test, so recorded
// messages do not carry over from one test to the next.
class DialogTest : public ::testing::Test {
protected:
    // The dialogs are not handed this object, yet their messages arrive in it. As a fixture member
    // it outlives the dialogs, which are local to the test bodies.
    cfgtest::RecordingPrompter prompter;
};

} // namespace

// Covers both ways to a number: the arrows, which cannot leave 1 to 32, and typed text, which is
// judged when OK is pressed.
TEST_F(DialogTest, DriverNumberStartsAtOneAndAcceptsOnlyOneToThirtyTwo) {
    CDriverNumberDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose KDXLMRxx.INT number"));
    EXPECT_EQ(dialog.ui().numberGroup->title(), QStringLiteral("LMR driver number"));
    EXPECT_EQ(dialog.ui().numberLabel->text(), QStringLiteral("KDX number:"));
    EXPECT_EQ(dialog.ui().number->number(), 1);
    dialog.show();
    qttest::screenshot(&dialog, QStringLiteral("driver_number_dialog"));

    // The arrows stop at the ends.
    dialog.ui().number->stepBy(-1);
    EXPECT_EQ(dialog.ui().number->number(), 1);
    dialog.ui().number->setNumber(32);
    dialog.ui().number->stepBy(1);
    EXPECT_EQ(dialog.ui().number->number(), 32);

    // One value above the range, one below it, one that is no number, and an empty box; all four
    // get the same message.
    for (const char *typed : {"40", "0", "abc", ""}) {
        // The count below is meant per input; without clearing, the second round would find two
        // messages.
        prompter.messages.clear();
        type(dialog.ui().number, QLatin1String(typed));
        pressOk(dialog.ui().buttons);
        ASSERT_EQ(prompter.messages.size(), 1u) << typed;
        EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Please enter an integer between 1 and 32."));
        // A refused OK must leave the dialog open, and the next round relies on that because it
        // types into the same dialog.
        EXPECT_TRUE(dialog.isVisible()) << typed;
    }
    // A leading blank does not make the number invalid: " 7" is taken as 7.
    type(dialog.ui().number, QStringLiteral(" 7"));
    pressOk(dialog.ui().buttons);
    EXPECT_EQ(dialog.result(), static_cast<int>(QDialog::Accepted));
    EXPECT_EQ(dialog.number(), 7);
}

// Gives each test a registry file in its own working directory, so suites installed on the machine
// do not influence which choices are enabled.
class DirectoryDialogTest : public DialogTest {
protected:
    // Must run before a dialog is built, because the choices are already checked right after
    // construction.
    void SetUp() override { platform::useRegistryFile(directory.path() + "/registry.txt"); }
    // Removes the redirection so that later tests in this process do not go on using this test's
    // file. The directory member still exists here, as it is destroyed after TearDown.
    void TearDown() override { platform::unsetEnvironmentVariable(platform::kRegistryFileVariable); }
    // Makes a suite look installed by writing its directory as AppsDir under the version's Global
    // key. Call it before building the dialog that should offer the version.
    void install(const char *version, const std::string &path) {
        platform::registryWriteString(std::string("Software\\KELO-Marten\\QW7\\") + version + "\\Global", "AppsDir",
                                      path);
    }
    cfgtest::WorkingDirectory directory;
};

TEST_F(DirectoryDialogTest, WithoutSuitesOnlyTheOwnDirectoryCanBeChosen) {
    CDirectoryDlg dialog;
    Ui::CDirectoryDlg &ui = dialog.ui();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose vektdll to use with this program..."));
    EXPECT_EQ(ui.banner->title(), QStringLiteral("Choose VektDll directory"));
    EXPECT_EQ(ui.explanation->text(), QStringLiteral("Program hasn't found any supported versions of QW7 in registry. "
                                                     "Please select another directory where are VektDll files:"));
    // No suite was installed in this test, so none of the version choices may be enabled or
    // preselected.
    for (QRadioButton *choice : {ui.version1x, ui.version12, ui.version13, ui.version14}) {
        EXPECT_FALSE(choice->isEnabled()) << choice->text().toStdString();
        EXPECT_FALSE(choice->isChecked());
    }
    EXPECT_TRUE(ui.other->isEnabled());
    // The edit and the browse button belong to the "other" choice and stay disabled until it is
    // selected.
    EXPECT_FALSE(ui.directory->isEnabled());
    EXPECT_FALSE(ui.browse->isEnabled());
    dialog.show();
    qttest::screenshot(&dialog, QStringLiteral("directory_dialog"));

    // OK with nothing checked closes with an empty result.
    pressOk(ui.buttons);
    EXPECT_EQ(dialog.result(), static_cast<int>(QDialog::Accepted));
    EXPECT_TRUE(dialog.directory().isEmpty());
    EXPECT_TRUE(prompter.messages.empty());
}

// Follows the "other" choice from refusal to result: OK with an empty edit is refused, then a
// chosen folder fills the edit and the second OK returns it.
TEST_F(DirectoryDialogTest, OtherDirectoryNeedsAText) {
    CDirectoryDlg dialog;
    Ui::CDirectoryDlg &ui = dialog.ui();
    dialog.show();
    ui.other->click();
    EXPECT_TRUE(ui.directory->isEnabled());
    EXPECT_TRUE(ui.browse->isEnabled());
    pressOk(ui.buttons);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Please select directory where VektDll is located!"));
    EXPECT_EQ(prompter.messages[0].icon, CPrompter::Icon::None);
    EXPECT_TRUE(dialog.isVisible());

    // "..." starts the chooser at the edit's text; its choice replaces the text.
    ui.directory->setText(QStringLiteral("/typed"));
    // Queues the answer for the folder chooser; it has to be in place before the click, which asks
    // for it at once.
    prompter.folders = {QStringLiteral("/chosen/vektdll")};
    ui.browse->click();
    // Each recorded request is a pair: the chooser's title first, the folder it starts in second.
    ASSERT_EQ(prompter.folderRequests.size(), 1u);
    EXPECT_EQ(prompter.folderRequests[0].first, QStringLiteral("Set VektDll directory"));
    EXPECT_EQ(prompter.folderRequests[0].second, QStringLiteral("/typed"));
    EXPECT_EQ(ui.directory->text(), QStringLiteral("/chosen/vektdll"));
    pressOk(ui.buttons);
    EXPECT_EQ(dialog.directory(), QStringLiteral("/chosen/vektdll"));
}

// Uses a new dialog in each block over the same two installed suites: the first accepts the
// preselection, the second changes it.
TEST_F(DirectoryDialogTest, FoundSuitesAreOfferedTheNewestPreselected) {
    install("1.3", "/opt/qw7/1.3");
    install("1.4", "/opt/qw7/1.4");
    {
        CDirectoryDlg dialog;
        Ui::CDirectoryDlg &ui = dialog.ui();
        EXPECT_EQ(ui.explanation->text(),
                  QStringLiteral("Program has found these versions of QW7 in registry. Please choose which version of "
                                 "VektDll You would like to use, or select another directory:"));
        EXPECT_TRUE(ui.version13->isEnabled());
        EXPECT_TRUE(ui.version14->isEnabled());
        // With 1.3 and 1.4 present the higher version is preselected, so OK without any click
        // returns the directory of 1.4.
        EXPECT_TRUE(ui.version14->isChecked());
        EXPECT_FALSE(ui.version13->isChecked());
        dialog.show();
        qttest::screenshot(&dialog, QStringLiteral("directory_dialog_found"));
        pressOk(ui.buttons);
        EXPECT_EQ(dialog.directory(), QStringLiteral("/opt/qw7/1.4"));
    }
    {
        CDirectoryDlg dialog;
        dialog.show();
        dialog.ui().version13->click();
        // Picking a found version must not enable the edit, whose text plays no part in this
        // result.
        EXPECT_FALSE(dialog.ui().directory->isEnabled());
        pressOk(dialog.ui().buttons);
        EXPECT_EQ(dialog.directory(), QStringLiteral("/opt/qw7/1.3"));
    }
}

TEST_F(DirectoryDialogTest, HelpOpensTheShippedPageAtItsTopic) {
    CDirectoryDlg dialog;
    dialog.show();
    QPushButton *help = dialog.ui().buttons->button(QDialogButtonBox::Help);
    // An assertion that ends the test, since the pointer is used right below.
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("&Help"));
    help->click();
    ASSERT_NE(CHelpWindow::current(), nullptr);
    EXPECT_TRUE(CHelpWindow::current()->isVisible());
    // The fragment is the part of the page's address after '#', so this checks the topic and not
    // just that some page opened.
    EXPECT_EQ(CHelpWindow::current()->browser()->source().fragment(), QStringLiteral("directory"));
    EXPECT_TRUE(CHelpWindow::current()->browser()->toPlainText().contains(QStringLiteral("Communication library")));
    qttest::screenshot(CHelpWindow::current(), QStringLiteral("help_window"));
    // The window is reached through a static accessor and not owned by the dialog, so the test
    // closes it itself instead of leaving it to later tests.
    CHelpWindow::closeHelp();
    // Waits for the window to go instead of expecting it to be gone as soon as closeHelp returns.
    EXPECT_TRUE(qttest::waitFor([] { return CHelpWindow::current() == nullptr; }));
}

// Unlike the driver number box, both boxes here wrap at their ends. The constructor takes the
// number, the reference character and the station, in that order.
TEST_F(DialogTest, ReferenceSpinsWrapAndStepThroughTheReferenceSet) {
    CReferenceDlg dialog(5, '0', 12, nullptr);
    Ui::CReferenceDlg &ui = dialog.ui();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Reference settings"));
    EXPECT_EQ(ui.channelGroup->title(), QStringLiteral("Channel:"));
    EXPECT_EQ(ui.settingsGroup->title(), QStringLiteral("Settings to change:"));
    EXPECT_EQ(ui.station->text(), QStringLiteral("12"));
    EXPECT_EQ(ui.number->number(), 5);
    EXPECT_EQ(ui.reference->character(), '0');
    dialog.show();
    qttest::screenshot(&dialog, QStringLiteral("reference_dialog"));

    // One step back from '0', the first character, lands on 'Z', the last one.
    ui.reference->stepBy(-1);
    EXPECT_EQ(ui.reference->character(), 'Z');
    ui.reference->stepBy(1);
    EXPECT_EQ(ui.reference->character(), '0');
    // The ten digits take positions 0 to 9 and 'a' to 'u' positions 10 to 30. Since 'v' is left
    // out, position 31 is 'w'.
    ui.reference->stepBy(31); // past 'u' comes 'w'
    EXPECT_EQ(ui.reference->character(), 'w');
    ui.reference->setCharacter('A');
    // The capitals leave out 'V' in the same way: 20 steps lead from 'A' to 'U', and the 21st
    // gives 'W'.
    ui.reference->stepBy(21);
    EXPECT_EQ(ui.reference->character(), 'W');

    // The number wraps between 0 and 255 in both directions.
    ui.number->setNumber(0);
    ui.number->stepBy(-1);
    EXPECT_EQ(ui.number->number(), 255);
    ui.number->stepBy(1);
    EXPECT_EQ(ui.number->number(), 0);
}

TEST_F(DialogTest, ReferenceOkRefusesANumberOutsideTheChannels) {
    CReferenceDlg dialog(5, 'b', 1, nullptr);
    Ui::CReferenceDlg &ui = dialog.ui();
    // Ten digits come first, so 'a' is at position 10 and 'b' at 11.
    EXPECT_EQ(ui.reference->position(), 11);
    dialog.show();
    // Typing 300 is possible; the range is enforced at OK with a message, not by silently changing
    // the value.
    type(ui.number, QStringLiteral("300"));
    pressOk(ui.buttons);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Please enter an integer between 0 and 255."));
    EXPECT_TRUE(dialog.isVisible());
    // The dialog is still open after the refusal, so the corrected number and a typed reference
    // character go into the same boxes.
    type(ui.number, QStringLiteral("9"));
    type(ui.reference, QStringLiteral("x"));
    pressOk(ui.buttons);
    EXPECT_EQ(dialog.number(), 9);
    EXPECT_EQ(dialog.reference(), 'x');
}

// The lists are in alphabetical order, so an entry's index is not its code. For the clock, ALWAYS
// is entry 0 but code 3, NEVER is entry 1 and code 1, and TIMESTAMP is entry 2 and code 2.
TEST_F(DialogTest, ModemListsAreSortedAndMapTheirCodes) {
    {
        CModemDlg dialog(4, 1, 3);
        Ui::CModemDlg &ui = dialog.ui();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modem special"));
        EXPECT_EQ(ui.modemGroup->title(), QStringLiteral("Special modem settings"));
        EXPECT_EQ(ui.sampleLabel->text(), QStringLiteral("Modem sample:"));
        EXPECT_EQ(ui.incomingLabel->text(), QStringLiteral("Modem incoming call sample:"));
        EXPECT_EQ(ui.clockLabel->text(), QStringLiteral("Modem clock synchronize:"));
        EXPECT_EQ(entries(ui.sample), (QStringList{"ALWAYS", "IN_MONITOR"}));
        EXPECT_EQ(entries(ui.incoming), (QStringList{"NO", "YES"}));
        EXPECT_EQ(entries(ui.clock), (QStringList{"ALWAYS", "NEVER", "TIMESTAMP"}));
        dialog.show();
        qttest::screenshot(&dialog, QStringLiteral("modem_dialog"));
    }
    // The first two rows hold known codes, which come back unchanged. The third holds codes with
    // no entry: 0, 7 and 9 show IN_MONITOR, NO and NEVER, and are read back as 8, 0 and 1, so an
    // unknown code does not survive the dialog.
    const struct {
        unsigned sample, incoming, clock;
        const char *shown[3];
        unsigned stored[3];
    } cases[] = {
        {4, 1, 3, {"ALWAYS", "YES", "ALWAYS"}, {4, 1, 3}},
        {8, 0, 2, {"IN_MONITOR", "NO", "TIMESTAMP"}, {8, 0, 2}},
        {0, 7, 9, {"IN_MONITOR", "NO", "NEVER"}, {8, 0, 1}},
    };
    for (const auto &entry : cases) {
        CModemDlg dialog(entry.sample, entry.incoming, entry.clock);
        EXPECT_EQ(dialog.ui().sample->currentText(), QLatin1String(entry.shown[0]));
        EXPECT_EQ(dialog.ui().incoming->currentText(), QLatin1String(entry.shown[1]));
        EXPECT_EQ(dialog.ui().clock->currentText(), QLatin1String(entry.shown[2]));
        // Read without pressing OK: the getters already give the codes of the preselected entries.
        EXPECT_EQ(dialog.sample(), entry.stored[0]);
        EXPECT_EQ(dialog.incomingCall(), entry.stored[1]);
        EXPECT_EQ(dialog.clockSync(), entry.stored[2]);
    }
}

TEST_F(DialogTest, CommentKeepsOneLineOfEightyCharacters) {
    CCommentDlg dialog(QStringLiteral("Pump station"));
    Ui::CCommentDlg &ui = dialog.ui();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add / Edit comment"));
    EXPECT_EQ(ui.commentGroup->title(), QStringLiteral("Add / Edit comment for selected channel:"));
    EXPECT_EQ(ui.limit->text(), QStringLiteral("Comment limited to 80 characters."));
    EXPECT_EQ(dialog.comment(), QStringLiteral("Pump station"));
    dialog.show();
    qttest::screenshot(&dialog, QStringLiteral("comment_dialog"));

    // Line breaks are removed before the cut: "line one" and "line two" make 16 characters, which
    // leaves room for 64 of the 100 'x'.
    ui.comment->setPlainText(QStringLiteral("line one\nline two\r\n") + QString(100, QLatin1Char('x')));
    EXPECT_EQ(ui.comment->toPlainText().size(), 80);
    EXPECT_FALSE(ui.comment->toPlainText().contains(QLatin1Char('\n')));
    EXPECT_EQ(dialog.comment(), (QStringLiteral("line oneline two") + QString(64, QLatin1Char('x'))));

    // Exactly 80 characters fill the limit, so the key press below has no room left.
    ui.comment->setPlainText(QString(80, QLatin1Char('y')));
    ui.comment->setFocus();
    QTest::keyClick(ui.comment, Qt::Key_Z); // a character beyond the limit is not taken
    EXPECT_EQ(dialog.comment(), QString(80, QLatin1Char('y')));
    ui.comment->setPlainText(QString(79, QLatin1Char('y')));
    // setPlainText leaves the cursor at the start, so 'a' lands in front of the 79 'y' and makes
    // 80; 'b' is then one too many.
    QTest::keyClicks(ui.comment, QStringLiteral("ab"));
    EXPECT_EQ(dialog.comment(), QStringLiteral("a") + QString(79, QLatin1Char('y')));
    ui.comment->setPlainText(QString(80, QLatin1Char('y')));
    EXPECT_EQ(dialog.comment(), QString(80, QLatin1Char('y')));
    // Return must close the dialog even though the editor has the focus and would normally insert
    // a line break.
    QTest::keyClick(ui.comment, Qt::Key_Return); // Enter confirms the dialog
    EXPECT_EQ(dialog.result(), static_cast<int>(QDialog::Accepted));
}

TEST_F(DialogTest, AboutBox) {
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About KeloDriverConfigurator"));
    // The version is spelled out here, so a new version number in the banner needs a change to
    // this line too.
    EXPECT_EQ(dialog.ui().banner->title(), QStringLiteral("KeloDriverConfigurator 1, 3, 0, 145"));
    EXPECT_TRUE(dialog.ui().banner->hasIcon());
    EXPECT_EQ(dialog.ui().infoGroup->title(), QStringLiteral("Info "));
    // Checks just that the info box has content, not what it says.
    EXPECT_FALSE(dialog.ui().info->document().items.empty());
    dialog.show();
    qttest::screenshot(&dialog, QStringLiteral("about_dialog"));
}
