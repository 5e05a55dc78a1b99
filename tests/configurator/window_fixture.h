// The main window started on the stand-in library in a temporary working directory, with a
// recording prompter, and the helpers that click it through (shared by the window tests).
#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "configurator/channel_list.h"
#include "configurator/configuration_document.h"
#include "configurator/dialogs.h"
#include "configurator/main_window.h"
#include "library_fixture.h"
#include "platform/environment.h"
#include "platform/registry.h"
#include "recording_prompter.h"
#include "tests/support/qt_environment.h"
#include "ui_directory_dialog.h"
#include "ui_main_window.h"
#include "working_directory.h"

namespace {

// Starts the real main window for the window tests and works it with simulated clicks and keys. A
// test writes its files, names the library directory with useLibrary() and calls start(), or has
// startWith() do all three; ui(), list() and document() reach through the window pointer and need
// a started window. Messages are read back from the prompter, while dialogs that open as modal
// windows are handled by an action given to withModal(), such as the one chooseOther() returns.
inline const QString kRestart =
    QStringLiteral("Please restart application. \nApplication needs to be restarted so new settings can take effect.");

// Searches nested children too, by object name and type. A miss is recorded as a failure but does
// not stop the test, so the caller gets a null pointer and has to expect it.
template <typename T>
T *child(QWidget *parent, const char *name) {
    T *found = parent->findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A click on a check box or radio button where its label begins.
inline void clickOption(QAbstractButton *button) {
    // The middle of the widget could lie to the right of a short label, where a check box takes no
    // click. Eight pixels from the left at half height hits it: a box 20 high is clicked at (8,
    // 10).
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// The old value is selected and deleted first, otherwise the keys would be added to it: typing 3
// into a box showing 12 has to give 3. Real key strokes also pass through the box's own input
// check, which setting the value directly would skip.
inline void typeInto(QAbstractSpinBox *box, const QString &text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// A file with one channel of every kind the list shows differently.
inline std::string portsFile() {
    // Each channel has a station of its own, 7 to 17, so a row showing another channel's data
    // stands out. Channels 0 and 1, and 7 and 8, share a port and differ in PguMode. The last
    // section has no Port line, leaves a gap after 9, and its Ref is hexadecimal: c for channel
    // 12.
    return cfgtest::crlf({
        "[Ch000]",
        "Ref=0",
        "Port=TMX_COM",
        "PguMode=1",
        "OlanStation=7",
        "Device=3",
        "BaudRate=9600",
        "IpAddress=1.2.3.4",
        "Comment=programming port",
        "[Ch001]",
        "Ref=1",
        "Port=TMX_COM",
        "PguMode=0",
        "OlanStation=8",
        "Device=4",
        "BaudRate=19200",
        "[Ch002]",
        "Ref=2",
        "Port=TMX_TAPI",
        "OlanStation=9",
        "Device=5",
        "PhoneNumber=0123 4567",
        "UseModem=1",
        "[Ch003]",
        "Ref=3",
        "Port=TMX_RAS",
        "OlanStation=10",
        "[Ch004]",
        "Ref=4",
        "Port=TMX_PC104",
        "OlanStation=11",
        "[Ch005]",
        "Ref=5",
        "Port=TMX_DOVO",
        "OlanStation=12",
        "[Ch006]",
        "Ref=6",
        "Port=TMX_SOCKET",
        "OlanStation=13",
        "IpAddress=192.168.0.10",
        "[Ch007]",
        "Ref=7",
        "Port=TMX_OLAN_USB",
        "PguMode=1",
        "OlanStation=14",
        "[Ch008]",
        "Ref=8",
        "Port=TMX_OLAN_USB",
        "OlanStation=15",
        "[Ch009]",
        "Ref=9",
        "Port=TMX_PROFI_OLAN",
        "OlanStation=16",
        "IpAddress=10.0.0.1",
        "[Ch012]",
        "Ref=c",
        "OlanStation=17",
    });
}

class MainWindowTest : public ::testing::Test {
protected:
    // Prepares directories but no window, so that a test can write its files before start() reads
    // them.
    void SetUp() override {
        platform::useRegistryFile(directory.path() + "/registry.txt");
        library = cfgtest::makeLibraryDirectory(directory.path() + "/vektdll");
        // The program's table is never reset by the program; each test starts from the defaults.
        cfg::programErrorTable() = cfg::defaultErrorTable();
    }
    void TearDown() override {
        // The window goes first, while the prompter, the directory and the registry setting it may
        // use are still there.
        window.reset();
        platform::unsetEnvironmentVariable(platform::kRegistryFileVariable);
    }

    // Rewrites the whole settings file, so it has to come before start(); a window already running
    // is not told.
    void useLibrary(const std::string &path) {
        directory.write("KeloDriverConfigurator.ini", cfgtest::crlf({"[General]", "VEKT=" + path}));
    }
    // May be called again within a test. The new window is built before the old one is destroyed,
    // and references taken from ui() or document() earlier are invalid afterwards. False means
    // that initialize() declined, in which case nothing is shown, or that the window did not
    // appear in time.
    bool start() {
        window = std::make_unique<CConfiguratorDlg>();
        if (!window->initialize()) return false;
        window->resize(1100, 700);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    // A started window on the good library, with `file` as KDXLMR01.INT (when given).
    void startWith(const std::string &file) {
        // An empty string writes no file, but does not remove one that is already there.
        if (!file.empty()) directory.write("KDXLMR01.INT", file);
        useLibrary(library);
        ASSERT_TRUE(start());
    }

    Ui::CConfiguratorDlg &ui() { return window->ui(); }
    CChannelList *list() { return ui().channelList; }
    cfg::ConfigurationDocument &document() { return window->document(); }

    // A missing row is reported as a failure and gives an empty list, so the comparison in the
    // test fails too instead of reading through a null pointer.
    QStringList rowTexts(int number) {
        QTreeWidgetItem *row = list()->rowOf(number);
        EXPECT_NE(row, nullptr) << number;
        QStringList texts;
        if (row == nullptr) return texts;
        for (int i = 0; i < cfg::kColumnCount; ++i) texts.push_back(row->text(i));
        return texts;
    }
    QStringList rowNumbers() {
        QStringList numbers;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) numbers.push_back(list()->topLevelItem(i)->text(0));
        return numbers;
    }
    // Scrolls first, because a row outside the visible part has a rectangle outside the viewport
    // and the click would miss it. A failed ASSERT leaves just this helper; the calling test goes
    // on.
    void clickRow(int number) {
        QTreeWidgetItem *row = list()->rowOf(number);
        ASSERT_NE(row, nullptr) << number;
        list()->scrollToItem(row);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(row).center());
        ASSERT_EQ(list()->selectedRow(), row);
    }
    // Aims 3 pixels above the lower edge, which is empty space as long as the rows do not fill the
    // list.
    void clickBelowRows() {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(5, list()->viewport()->height() - 3));
    }
    // Clicks `button` and lets `action` handle the modal window of class `className` it opens.
    void withModal(QAbstractButton *button, const char *className, std::function<void(QWidget *)> action) {
        // The handler has to be in place before the click: a modal dialog runs its own event loop
        // inside click(), which returns once the dialog is closed. The action must therefore close
        // it.
        auto done = qttest::whenModal(className, std::move(action));
        button->click();
        EXPECT_TRUE(*done) << className;
    }
    std::vector<QString> messageTexts() const {
        std::vector<QString> texts;
        for (const auto &message : prompter.messages) texts.push_back(message.text);
        return texts;
    }
    // True when the five general buttons are enabled and the modem button is in exactly the state
    // given; with modem false, an enabled modem button makes the result false.
    bool buttonsEnabled(bool modem) {
        Ui::CConfiguratorDlg &u = ui();
        bool all = true;
        for (QPushButton *button : {u.testButton, u.removeButton, u.modifyButton, u.referenceButton, u.commentButton}) {
            all = all && button->isEnabled();
        }
        return all && u.modemButton->isEnabled() == modem;
    }
    // Not the opposite of buttonsEnabled(): here all six must be disabled, and with a mixture both
    // functions can return false.
    bool buttonsDisabled() {
        Ui::CConfiguratorDlg &u = ui();
        for (QPushButton *button :
             {u.testButton, u.removeButton, u.modifyButton, u.referenceButton, u.commentButton, u.modemButton}) {
            if (button->isEnabled()) return false;
        }
        return true;
    }

    // Members are destroyed in reverse order, so the directory outlasts the prompter and the
    // window; keep it first and the window last.
    cfgtest::WorkingDirectory directory;
    cfgtest::RecordingPrompter prompter;
    std::string library;
    std::unique_ptr<CConfiguratorDlg> window;
};

// Picks "Specify other directory with VektDrv:" with `path` and confirms.
inline auto chooseOther(const std::string &path) {
    // The path is captured by value because the action may run after the caller's string is gone.
    // The cast is unchecked and relies on withModal() being given "CDirectoryDlg" as the class
    // name.
    return [path](QWidget *modal) {
        auto *dialog = static_cast<CDirectoryDlg *>(modal);
        dialog->ui().other->click();
        dialog->ui().directory->setText(QString::fromStdString(path));
        dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
    };
}

} // namespace
