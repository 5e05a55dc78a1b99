// CFolderDialog over the toolkit's directory chooser.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "configurator/widgets/folder_dialog.h"
#include "recording_prompter.h"
#include "tests/support/qt_environment.h"

namespace {

// Drives the real chooser while recording the questions it leads to, so the tests run without a
// user.
class FolderDialogTest : public ::testing::Test {
protected:
    // Types a path into the chooser's name field and presses its accept button.
    static void typeAndAccept(CFolderDialog &dialog, const QString &path) {
        auto *edit = dialog.chooser()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Inside a helper a failed ASSERT leaves only the helper; the calling test goes on.
        ASSERT_NE(edit, nullptr);
        edit->setText(path);
        dialog.chooser()->accept();
    }

    QTemporaryDir directory;
    cfgtest::RecordingPrompter prompter;
};

} // namespace

TEST_F(FolderDialogTest, StartsAtTheInitialFolderAndReturnsTheChoice) {
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("vektdll")));
    CFolderDialog dialog(QStringLiteral("Set VektDll directory"), directory.path());
    bool started = false;
    // Has to be set up before exec, which blocks until the dialog closes; the callback acts on the
    // window meanwhile.
    auto done = qttest::whenModal("QDialog", [&](QWidget *) {
        // Compared as QDir, not as text, so different spellings of one path do not matter.
        started = QDir(dialog.chooser()->directory()) == QDir(directory.path());
        qttest::screenshot(dialog.window(), QStringLiteral("folder_dialog"));
        typeAndAccept(dialog, directory.path() + QStringLiteral("/vektdll"));
    });
    EXPECT_EQ(dialog.exec(), 1);
    // Shows that the callback really ran.
    EXPECT_TRUE(*done);
    EXPECT_TRUE(started);
    EXPECT_EQ(dialog.folderPath(), directory.path() + QStringLiteral("/vektdll"));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(FolderDialogTest, APathThatDoesNotExistIsQuestioned) {
    CFolderDialog dialog(QStringLiteral("Set VektDll directory"), directory.path());
    // Used in order, one for each question: the first attempt gets No, the second Yes.
    prompter.answers = {CPrompter::No, CPrompter::Yes};
    bool stayedOpen = false;
    auto done = qttest::whenModal("QDialog", [&](QWidget *window) {
        typeAndAccept(dialog, directory.path() + QStringLiteral("/missing"));
        stayedOpen = window->isVisible(); // No keeps the chooser open
        typeAndAccept(dialog, directory.path() + QStringLiteral("/missing"));
    });
    // Yes closes the chooser, but a path that is no directory is no result.
    EXPECT_EQ(dialog.exec(), 2);
    EXPECT_TRUE(*done);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("The path entered is not valid! Continue ?"));
    EXPECT_EQ(prompter.messages[0].buttons, CPrompter::Buttons::YesNo);
    // No is the default, so a hasty confirmation does not accept a bad path.
    EXPECT_EQ(prompter.messages[0].defaultAnswer, CPrompter::No);
    EXPECT_TRUE(dialog.folderPath().isEmpty());
}

TEST_F(FolderDialogTest, CancelAndAnEmptyInitialFolder) {
    CFolderDialog dialog(QStringLiteral("Set VektDll directory"), QString());
    QString openedAt;
    auto done = qttest::whenModal("QDialog", [&](QWidget *) {
        // Read while the chooser is open, before it is rejected.
        openedAt = dialog.chooser()->directory().absolutePath();
        dialog.chooser()->reject();
    });
    // Cancelling gives 2, the same result as an accepted path that is no directory; callers can
    // tell success by 1 alone.
    EXPECT_EQ(dialog.exec(), 2);
    EXPECT_TRUE(*done);
    EXPECT_EQ(openedAt, QDir::currentPath()); // the chooser's own default place
    EXPECT_TRUE(dialog.folderPath().isEmpty());
}
