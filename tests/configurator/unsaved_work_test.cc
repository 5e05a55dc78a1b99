// Saving and leaving the main window: a failed save is reported and keeps the changes, and
// every way out of a changed document (Exit, Escape, the close button, Open..., Settings...)
// asks first.
#include <QDialogButtonBox>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

#include "configurator/dialogs.h"
#include "configurator/main_window.h"
#include "tests/support/qt_environment.h"
#include "ui_driver_number_dialog.h"
#include "ui_main_window.h"
#include "window_fixture.h"

namespace {

const QString kSaveChanges = QStringLiteral("Save changes to KDXLMR01.INT?");
const std::string kOriginal = cfgtest::crlf({"[Ch000]", "Ref=0"});

class UnsavedWorkTest : public MainWindowTest {};

auto chooseNumber(const char *number) {
    return [number](QWidget *modal) {
        auto *dialog = static_cast<CDriverNumberDlg *>(modal);
        typeInto(dialog->ui().number, QLatin1String(number));
        dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
    };
}

TEST_F(UnsavedWorkTest, ASaveThatCannotBeWrittenSaysWhyAndKeepsTheChanges) {
    startWith(kOriginal);
    // A directory where the file should be: nothing can replace it.
    std::filesystem::remove(directory.path() + "/KDXLMR01.INT");
    std::filesystem::create_directory(directory.path() + "/KDXLMR01.INT");
    clickOption(ui().longAddressing);
    ui().saveButton->click();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Could not save file [KDXLMR01.INT]\n\nIs a directory"));
    EXPECT_EQ(prompter.messages[0].icon, CPrompter::Icon::Warning);
    EXPECT_TRUE(document().hasChanges());

    // The prompt of "Open..." saves on Yes; that save fails as well and the file stays open.
    directory.write("KDXLMR02.INT", kOriginal);
    prompter.answers = {CPrompter::Yes};
    ui().openButton->click();
    EXPECT_EQ(messageTexts(),
              (std::vector<QString>{prompter.messages[0].text, kSaveChanges, prompter.messages[0].text}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelo-Marten driver configurator [KDXLMR01.INT]"));

    // "Save as..." onto the same obstacle under another number keeps the number and the title.
    std::filesystem::create_directory(directory.path() + "/KDXLMR03.INT");
    withModal(ui().saveAsButton, "CDriverNumberDlg", chooseNumber("3"));
    ASSERT_EQ(prompter.messages.size(), 4u);
    EXPECT_EQ(prompter.messages[3].text, QStringLiteral("Could not save file [KDXLMR03.INT]\n\nIs a directory"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelo-Marten driver configurator [KDXLMR01.INT]"));
    EXPECT_EQ(document().driverNumber(), 1);
    EXPECT_TRUE(document().hasChanges());
}

TEST_F(UnsavedWorkTest, LeavingAChangedDocumentAsksToSaveIt) {
    struct Case {
        const char *way;
        int answer;
        bool closes;
        bool saves;
    };
    for (const Case &c : {Case{"Exit", CPrompter::Cancel, false, false}, Case{"Escape", CPrompter::No, true, false},
                          Case{"close button", CPrompter::Yes, true, true}}) {
        SCOPED_TRACE(c.way);
        directory.write("KDXLMR01.INT", kOriginal);
        useLibrary(library);
        ASSERT_TRUE(start());
        prompter.messages.clear();
        prompter.answers = {c.answer};
        clickOption(ui().longAddressing);
        if (std::string(c.way) == "Exit") ui().exitButton->click();
        if (std::string(c.way) == "Escape") QTest::keyClick(window.get(), Qt::Key_Escape);
        if (std::string(c.way) == "close button") window->close();
        ASSERT_EQ(messageTexts(), std::vector<QString>{kSaveChanges});
        EXPECT_EQ(prompter.messages[0].buttons, CPrompter::Buttons::YesNoCancel);
        EXPECT_EQ(prompter.messages[0].icon, CPrompter::Icon::Question);
        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(directory.read("KDXLMR01.INT") != kOriginal, c.saves);
    }

    // An edit undone again leaves nothing to ask about.
    ASSERT_TRUE(start());
    prompter.messages.clear();
    clickOption(ui().singleReference);
    clickOption(ui().singleReference);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UnsavedWorkTest, OpenAndSettingsAskBeforeTheChangesGo) {
    startWith(kOriginal);
    directory.write("KDXLMR02.INT", cfgtest::crlf({"[Ch005]", "Ref=5"}));
    // Without changes "Open..." asks nothing.
    withModal(ui().openButton, "CDriverNumberDlg", [](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    EXPECT_TRUE(prompter.messages.empty());

    clickRow(0);
    ui().removeButton->click();
    prompter.answers = {CPrompter::Cancel};
    ui().openButton->click(); // no number dialog: the prompt's Cancel ends it
    EXPECT_EQ(messageTexts(), std::vector<QString>{kSaveChanges});
    EXPECT_TRUE(document().hasChanges());

    prompter.answers = {CPrompter::No};
    withModal(ui().openButton, "CDriverNumberDlg", chooseNumber("2"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelo-Marten driver configurator [KDXLMR02.INT]"));
    EXPECT_EQ(directory.read("KDXLMR01.INT"), kOriginal);
    EXPECT_FALSE(document().hasChanges());

    // Settings...: the restart it asks for would lose the changes. Yes saves them first.
    clickOption(ui().longAddressing);
    prompter.messages.clear();
    prompter.answers = {CPrompter::Yes};
    withModal(ui().settingsButton, "CDirectoryDlg", chooseOther("/other/vektdll"));
    EXPECT_EQ(messageTexts(), (std::vector<QString>{QStringLiteral("Save changes to KDXLMR02.INT?"), kRestart}));
    EXPECT_NE(directory.read("KDXLMR02.INT").find("ENABLE_LONG_ADDRESSING=YES"), std::string::npos);
    // Cancel keeps the old library directory.
    clickOption(ui().longAddressing);
    prompter.messages.clear();
    prompter.answers = {CPrompter::Cancel};
    withModal(ui().settingsButton, "CDirectoryDlg", chooseOther("/third/vektdll"));
    EXPECT_EQ(messageTexts(), std::vector<QString>{QStringLiteral("Save changes to KDXLMR02.INT?")});
    EXPECT_EQ(cfg::ConfiguratorSettings(directory.path()).libraryDirectory(), "/other/vektdll");
}

TEST_F(UnsavedWorkTest, AfterSaveAsSaveWritesWithoutAsking) {
    startWith("");
    withModal(ui().addButton, "vektusr::ConnectionDialog",
              [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    withModal(ui().saveAsButton, "CDriverNumberDlg", chooseNumber("12"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelo-Marten driver configurator [KDXLMR12.INT]"));
    EXPECT_FALSE(document().hasChanges());
    clickOption(ui().longAddressing);
    ui().saveButton->click(); // a number dialog here would hold the test until its time-out
    EXPECT_NE(directory.read("KDXLMR12.INT").find("ENABLE_LONG_ADDRESSING=YES"), std::string::npos);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(UnsavedWorkTest, EnterInTheChannelListDoesNotOpen) {
    startWith(kOriginal);
    EXPECT_TRUE(ui().openButton->isDefault());
    clickRow(0);
    QTest::keyClick(ui().channelList, Qt::Key_Return);
    QTest::keyClick(ui().channelList, Qt::Key_Enter);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Elsewhere Enter still presses "Open...".
    ui().longAddressing->setFocus();
    auto done = qttest::whenModal("CDriverNumberDlg", [](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    QTest::keyClick(ui().longAddressing, Qt::Key_Return);
    EXPECT_TRUE(qttest::waitFor([&] { return *done; }));
}

} // namespace
