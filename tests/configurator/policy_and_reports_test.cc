// The dialogs behind Ctrl+Shift+A, "Test connection..." and "More examples...", opened from
// the main window and clicked through: the error policy from a file to the dialogs and back,
// the connection test against a simulated controller, the example addresses.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <cstring>
#include <gtest/gtest.h>

#include "configurator/channel_reports.h"
#include "configurator/error_settings.h"
#include "configurator/widgets/banner_label.h"
#include "configurator/widgets/list_options.h"
#include "configurator/widgets/rich_text_label.h"
#include "sim/plc/tmxsim.hpp"
#include "ui_advanced_settings_dialog.h"
#include "ui_driver_number_dialog.h"
#include "ui_examples_dialog.h"
#include "ui_status_errors_dialog.h"
#include "ui_test_connection_dialog.h"
#include "window_fixture.h"

namespace {

// Compares as one list, so a single expectation covers the number of columns, their order and
// their wording.
QStringList headerTitles(const QTreeWidget *list) {
    QStringList titles;
    for (int i = 0; i < list->columnCount(); ++i) titles.push_back(list->headerItem()->text(i));
    return titles;
}

// The row must exist, because topLevelItem() returns null for an index out of range. The tests
// below therefore assert the row count first or loop within it.
QStringList cellTexts(const QTreeWidget *list, int row) {
    QStringList texts;
    for (int i = 0; i < list->columnCount(); ++i) texts.push_back(list->topLevelItem(row)->text(i));
    return texts;
}

// The box must have been built with the button asked for, since button() returns null for one it
// lacks.
void press(QDialogButtonBox *buttons, QDialogButtonBox::StandardButton which) { buttons->button(which)->click(); }

// The helpers nest like the dialogs do. advancedSettings() opens the outer dialog, statusDialog()
// runs inside its action, and classShown() and choose() work on the inner dialog. An action has to
// close its own dialog with reject() or a button as its last step, so that control gets back to
// the call that opened it.
class PolicyAndReportsTest : public MainWindowTest {
protected:
    // Ctrl+Shift+A with `action` on the advanced settings dialog.
    void advancedSettings(const std::function<void(CAdvancedSettingsDlg &)> &action) {
        // Set up before the key click, because the dialog opens and is worked through during that
        // click; no statement after it could reach the open dialog. The static_cast relies on the
        // class name given here.
        auto done = qttest::whenModal("CAdvancedSettingsDlg",
                                      [&](QWidget *modal) { action(*static_cast<CAdvancedSettingsDlg *>(modal)); });
        // The shortcut belongs to the active window.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        // The expectations live inside the action, so a shortcut that opened nothing would skip
        // them silently. This check turns that case into a failure.
        EXPECT_TRUE(*done);
    }
    // "Change..." of the advanced dialog with `action` on the status dialog.
    static void statusDialog(CAdvancedSettingsDlg &advanced, const std::function<void(CStatusErrorsDlg &)> &action) {
        auto done = qttest::whenModal(
            "CStatusErrorsDlg", [&](QWidget *modal) { action(*static_cast<CStatusErrorsDlg *>(modal)); }, &advanced);
        // click() does nothing on a disabled button, so the error handling box has to be ticked
        // before this helper is called.
        advanced.ui().changeErrors->click();
        EXPECT_TRUE(*done);
    }
    // The class texts of the status dialog's rows, by name.
    static QString classShown(CStatusErrorsDlg &dialog, const QString &name) {
        CListOptionsCtrl &list = *dialog.ui().list;
        for (int row = 0; row < list.rowCount(); ++row) {
            if (list.text(row, 0) == name) return list.valueText(row);
        }
        // A text that is no error class, so a missing row reads differently in a failure message
        // from a row with the wrong class.
        return QStringLiteral("(no row)");
    }
    // A click on a row of the status dialog and a choice in its drop-down.
    static void choose(CStatusErrorsDlg &dialog, int row, const QString &errorClass) {
        CListOptionsCtrl &list = *dialog.ui().list;
        // visualRect() gives viewport coordinates, and a row scrolled out of view lies outside the
        // viewport. Row 54 of 55 could not be clicked reliably without this.
        list.scrollToItem(list.topLevelItem(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(row, 0)).center());
        // The cast gives null both when no editor opened and when the editor is not a drop-down,
        // so one assertion covers the two. A failure leaves this helper but not the calling test.
        auto *box = dynamic_cast<QComboBox *>(list.editor());
        ASSERT_NE(box, nullptr) << row;
        // Sets the entry directly, without opening the popup. The drop-down stays open on the row,
        // so the choice is still in the editor when this returns; moving to another row or
        // pressing OK takes it over.
        box->setCurrentText(errorClass);
    }
    // The class the status dialog shows for a code (the policy ticked on the way, then cancelled).
    QString shownClass(const QString &name) {
        QString shown;
        advancedSettings([&](CAdvancedSettingsDlg &advanced) {
            // Clicked only when unticked, as a click on a ticked box would switch the policy off
            // and disable the button that opens the status dialog.
            if (!advanced.ui().errorHandling->isChecked()) clickOption(advanced.ui().errorHandling);
            statusDialog(advanced, [&](CStatusErrorsDlg &status) {
                shown = classShown(status, name);
                status.reject();
            });
            advanced.reject();
        });
        return shown;
    }
};

} // namespace

// ---- error policy -------------------------------------------------------------------------------

TEST_F(PolicyAndReportsTest, TheAdvancedAndStatusDialogsShowTheLoadedPolicy) {
    startWith(cfgtest::crlf({"[General]", "ENABLE_ERRORS_HANDLING=YES", "[Errors]", "TMX_NORESP=TEMP_ERROR"}));
    advancedSettings([&](CAdvancedSettingsDlg &advanced) {
        Ui::CAdvancedSettingsDlg &ui = advanced.ui();
        EXPECT_EQ(advanced.windowTitle(), QStringLiteral("Advanced settings..."));
        EXPECT_EQ(ui.banner->title(), QStringLiteral("ATTENTION!"));
        // The words are joined without a separator and the expected text still has its spaces, so
        // the words carry their own spacing.
        EXPECT_EQ(ui.banner->paragraph().words().join(QString()),
                  QStringLiteral("Use these options carefully! Changing something can make driver working not "
                                 "correctly. Please use these options only when you know what you are doing."));
        EXPECT_TRUE(ui.banner->hasIcon());
        EXPECT_EQ(ui.optionsGroup->title(), QStringLiteral("Options: "));
        EXPECT_EQ(ui.errorHandling->text(), QStringLiteral("Define own communication error behavior of driver"));
        EXPECT_TRUE(ui.errorHandling->isChecked());
        EXPECT_TRUE(ui.changeErrors->isEnabled());
        EXPECT_EQ(ui.changeWay->text(), QStringLiteral("Change way of...."));
        // These two stay disabled even with the policy ticked, unlike the button for the error
        // classes above.
        EXPECT_FALSE(ui.changeWay->isEnabled());
        EXPECT_FALSE(ui.changeWayButton->isEnabled());
        qttest::screenshot(&advanced, QStringLiteral("advanced_settings_dialog"));

        statusDialog(advanced, [](CStatusErrorsDlg &status) {
            CListOptionsCtrl &list = *status.ui().list;
            EXPECT_EQ(status.windowTitle(), QStringLiteral("Communication status errors handle..."));
            EXPECT_EQ(status.ui().statesGroup->title(), QStringLiteral("List or communication states"));
            EXPECT_EQ(headerTitles(&list), (QStringList{"Error code", "Description", "Return value"}));
            EXPECT_FALSE(status.ui().defaults->isEnabled());
            EXPECT_EQ(status.ui().defaults->text(), QStringLiteral("Defaults..."));
            // Asserted rather than expected, because the lines below read rows up to index 54.
            ASSERT_EQ(list.rowCount(), 55);
            EXPECT_EQ(cellTexts(&list, 0), (QStringList{"TMX_OK", "Communications OK (0)", "NO_ERROR"}));
            // The row index is not the number in the description: TMX_NORESP is number 6 and
            // stands in row 5. Its class here is the one given in the loaded file.
            EXPECT_EQ(cellTexts(&list, 5), (QStringList{"TMX_NORESP", "No response (6)", "TEMP_ERROR"}));
            EXPECT_EQ(cellTexts(&list, 54), (QStringList{"TMX_FDL_SAP", "Cannot Activate SAP", "TEMP_ERROR"}));
            // Every row edits its class.
            choose(status, 54, QStringLiteral("RECOVERY_ERROR"));
            EXPECT_EQ(list.editedRow(), 54);
            // Takes the editor off row 54, so the pick made there has reached the list and is not
            // just pending in an open drop-down when the dialog is cancelled.
            choose(status, 5, QStringLiteral("TEMP_ERROR"));
            qttest::screenshot(&status, QStringLiteral("status_errors_dialog"));
            status.reject();
        });
        advanced.reject();
    });
    // Cancel in the status dialog changed nothing.
    EXPECT_EQ(cfg::programErrorTable()[54].errorClass, 1);
    EXPECT_TRUE(document().errorHandlingEnabled());
}

TEST_F(PolicyAndReportsTest, OkAndCancelAfterTheStatusDialog) {
    startWith(cfgtest::crlf({"[Ch000]", "Ref=0"}));
    // The status dialog's OK stores at once; Cancel in the advanced dialog keeps the classes but
    // not the check box.
    advancedSettings([&](CAdvancedSettingsDlg &advanced) {
        EXPECT_FALSE(advanced.ui().errorHandling->isChecked());
        EXPECT_FALSE(advanced.ui().changeErrors->isEnabled());
        clickOption(advanced.ui().errorHandling);
        EXPECT_TRUE(advanced.ui().changeErrors->isEnabled());
        statusDialog(advanced, [](CStatusErrorsDlg &status) {
            // Row 5 is left again by the next choice, while row 0 keeps its editor open until OK.
            // The two rows thus cover both ways a choice gets into the table.
            choose(status, 5, QStringLiteral("TEMP_ERROR"));
            choose(status, 0, QStringLiteral("RECOVERY_ERROR"));
            // OK while the drop-down of row 0 is still open takes its choice too.
            press(status.ui().buttons, QDialogButtonBox::Ok);
        });
        // Read while the advanced dialog is still open, which shows that the classes do not wait
        // for its OK.
        EXPECT_EQ(cfg::programErrorTable()[5].errorClass, 1);
        EXPECT_EQ(cfg::programErrorTable()[0].errorClass, 2);
        press(advanced.ui().buttons, QDialogButtonBox::Cancel);
    });
    // The check box belongs to the document and follows the advanced dialog's Cancel; the classes
    // are in the program's table and were stored earlier by the inner OK.
    EXPECT_FALSE(document().errorHandlingEnabled());
    EXPECT_EQ(cfg::programErrorTable()[5].errorClass, 1);

    // Saved with the policy off: neither the switch nor the section.
    ui().saveButton->click();
    EXPECT_EQ(directory.read("KDXLMR01.INT").find("Errors"), std::string::npos);

    // OK stores the check box; the changed classes are saved with it.
    advancedSettings([](CAdvancedSettingsDlg &advanced) {
        clickOption(advanced.ui().errorHandling);
        press(advanced.ui().buttons, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(document().errorHandlingEnabled());
    ui().saveButton->click();
    const std::string file = directory.read("KDXLMR01.INT");
    // rfind() with position 0 can match only at the very start, so a result of 0 means the file
    // begins with this text. The switch comes first, then the section with its entries in table
    // order: TMX_OK is row 0 and TMX_NAK row 1.
    EXPECT_EQ(file.rfind(cfgtest::crlf({"[General]", "ENABLE_ERRORS_HANDLING=YES", "[Errors]", "TMX_OK=RECOVERY_ERROR",
                                        "TMX_NAK=TEMP_ERROR"}),
                         0),
              0u)
        << file;
    // The line ends on both sides make this match a whole line, not part of a longer name or
    // value.
    EXPECT_NE(file.find("\r\nTMX_NORESP=TEMP_ERROR\r\n"), std::string::npos);

    // The next run of the program starts from the defaults and reads the saved policy.
    window.reset();
    // The table belongs to the program and outlives the window. Without this reset the classes
    // chosen above would still be in memory, and the checks below would pass even if the file were
    // never read.
    cfg::programErrorTable() = cfg::defaultErrorTable();
    ASSERT_TRUE(start());
    EXPECT_EQ(shownClass(QStringLiteral("TMX_NORESP")), QStringLiteral("TEMP_ERROR"));
    EXPECT_EQ(shownClass(QStringLiteral("TMX_OK")), QStringLiteral("RECOVERY_ERROR"));
}

// Uses real mouse and key events where choose() would set the text directly, because the point is
// where the keyboard focus goes once the popup has closed.
TEST_F(PolicyAndReportsTest, AfterAPickWithTheMouseUpAndDownMoveThroughTheRows) {
    startWith(cfgtest::crlf({"[Ch000]", "Ref=0"}));
    advancedSettings([&](CAdvancedSettingsDlg &advanced) {
        clickOption(advanced.ui().errorHandling);
        statusDialog(advanced, [](CStatusErrorsDlg &status) {
            CListOptionsCtrl &list = *status.ui().list;
            // Keys go to the active window. Under load the offscreen platform may leave an older
            // window active, before the pick and after its popup closes; a window system gives
            // the activation to the dialog, so the test does.
            const auto activate = [&status] {
                status.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&status));
            };
            activate();
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(1, 0)).center());
            auto *box = dynamic_cast<QComboBox *>(list.editor());
            ASSERT_NE(box, nullptr);
            // Open the entries with a click on the drop-down, pick one with a click.
            QTest::mouseClick(box, Qt::LeftButton);
            // The popup may appear after the click has returned. The entry's rectangle below is
            // meaningful only once the view is shown.
            ASSERT_TRUE(qttest::waitFor([&] { return box->view()->isVisible(); }));
            QAbstractItemView *entries = box->view();
            // Entry 2 is RECOVERY_ERROR, the same number the class has in the error table.
            const QModelIndex recovery = entries->model()->index(2, 0);
            // The pointer moves to the entry first, as a hand does.
            QTest::mouseMove(entries->viewport(), entries->visualRect(recovery).center());
            QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualRect(recovery).center());
            ASSERT_TRUE(qttest::waitFor([&] { return !entries->isVisible(); }));
            EXPECT_EQ(box->currentText(), QStringLiteral("RECOVERY_ERROR"));
            activate();
            // The focus must be back on the list itself. If the drop-down kept it, Down would step
            // through the classes of row 1 instead of moving to row 2.
            EXPECT_TRUE(qttest::waitFor([&] { return QApplication::focusWidget() == &list; }));

            // Sent to whichever widget holds the focus, as a real key press would be, so the test
            // does not help the list by addressing it directly.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(list.selectedRow(), 2);
            // The editor follows the selection, so the row reached by key can be changed without
            // another click.
            EXPECT_EQ(list.editedRow(), 2);
            EXPECT_EQ(list.valueText(1), QStringLiteral("RECOVERY_ERROR"));
            // Row 1 keeps its pick after being left, and neither the pick nor the key press spills
            // over into row 2.
            EXPECT_EQ(list.valueText(2), QStringLiteral("TEMP_ERROR"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            EXPECT_EQ(list.selectedRow(), 1);
            EXPECT_EQ(list.valueText(2), QStringLiteral("TEMP_ERROR"));
            status.reject();
        });
        advanced.reject();
    });
}

TEST_F(PolicyAndReportsTest, AnotherFileWithoutErrorsKeepsTheClasses) {
    // The file has an [Errors] section but no ENABLE_ERRORS_HANDLING line. Its entries are loaded
    // all the same, and shownClass() ticks the box to get at them.
    startWith(cfgtest::crlf({"[Errors]", "TMX_NORESP=TEMP_ERROR", "TMX_NODCD=recovery_error"}));
    EXPECT_EQ(shownClass(QStringLiteral("TMX_NORESP")), QStringLiteral("TEMP_ERROR"));
    EXPECT_EQ(shownClass(QStringLiteral("TMX_NODCD")), QStringLiteral("TEMP_ERROR")); // case counts

    directory.write("KDXLMR02.INT", cfgtest::crlf({"[Ch001]", "Ref=1"}));
    withModal(ui().openButton, "CDriverNumberDlg", [](QWidget *modal) {
        auto *dialog = static_cast<CDriverNumberDlg *>(modal);
        typeInto(dialog->ui().number, QStringLiteral("2"));
        press(dialog->ui().buttons, QDialogButtonBox::Ok);
    });
    // Asserted because the last check expects the same class as before the switch. If the second
    // file had not been opened, that check would pass without proving anything.
    ASSERT_EQ(document().driverNumber(), 2);
    // KDXLMR02.INT names no classes, so the table keeps what the first file put there instead of
    // going back to the defaults.
    EXPECT_EQ(shownClass(QStringLiteral("TMX_NORESP")), QStringLiteral("TEMP_ERROR"));
}

// ---- connection test ------------------------------------------------------------------------------

TEST_F(PolicyAndReportsTest, TestConnectionStartsEmptyAndRunsAgainstTheSimulatedController) {
    // The two channels differ in their station. The plant below has a controller at station 1 and
    // none at station 30, so channel 3 connects and channel 4 fails.
    startWith(cfgtest::crlf({"[Ch003]", "Ref=3", "Port=TMX_COM", "Device=1", "OlanStation=1", "Cpu=0", "Comment=press",
                             "[Ch004]", "Ref=4", "Port=TMX_COM", "Device=1", "OlanStation=30"}));
    directory.write("plant.ini",
                    cfgtest::crlf({"[Controller.Press]", "Port=TMX_COM", "Device=1", "Station=1", "Cpu0=0x0001"}));
    // Bound to the library the window itself has loaded, so the plant set up here is the one the
    // dialog's calls meet.
    const tmxsim::Control control(window->library().vektDll());
    ASSERT_TRUE(control.bound()) << control.missing();
    ASSERT_EQ(control.loadPlant(directory.path() + "/plant.ini"), TMXSIM_OK);
    // A copy, not a reference, so that it still holds the old values when the setup is compared
    // after the dialog has closed.
    const TmxChannelSetup before = document().channel(3).setup();

    clickRow(3);
    withModal(ui().testButton, "CTestConnectionDlg", [&](QWidget *modal) {
        auto &dialog = *static_cast<CTestConnectionDlg *>(modal);
        Ui::CTestConnectionDlg &ui = dialog.ui();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Test connection"));
        EXPECT_EQ(ui.banner->title(), QStringLiteral("Test of connection..."));
        EXPECT_EQ(ui.banner->paragraph().words().join(QString()),
                  QStringLiteral("Here you can see if defined connection is valid and if there is comunication "
                                 "beatween plc."));
        EXPECT_EQ(ui.testingGroup->title(), QStringLiteral("Testing...."));
        EXPECT_EQ(headerTitles(ui.results), (QStringList{"Function", "Return"}));
        EXPECT_EQ(ui.results->topLevelItemCount(), 0);
        EXPECT_EQ(dialog.runButton()->text(), QStringLiteral("&Run"));
        EXPECT_FALSE(dialog.stopButton()->isEnabled());

        dialog.runButton()->click();
        // The run goes on after click() has returned, so the rows are complete only when running()
        // turns false.
        EXPECT_TRUE(qttest::waitFor([&] { return !dialog.running(); }));
        ASSERT_EQ(ui.results->topLevelItemCount(), 4);
        EXPECT_EQ(cellTexts(ui.results, 0), (QStringList{"TmxConnectChannel()", "0 Everything is OK."}));
        // The 0x0001 in the text is the Cpu0 value from the plant file, which shows that the
        // status came from the simulated controller.
        EXPECT_EQ(cellTexts(ui.results, 1), (QStringList{"TmxRdStatus() CPU 0: 0x0001", "0 Everything is OK."}));
        // Compared by its beginning only, because the clock reading follows the colon.
        EXPECT_TRUE(ui.results->topLevelItem(2)->text(0).startsWith(QStringLiteral("TmxRdClock(): ")));
        EXPECT_EQ(cellTexts(ui.results, 3), (QStringList{"TmxDisconnectChannel()", "0 Everything is OK."}));
        qttest::screenshot(&dialog, QStringLiteral("test_connection_dialog"));
        // A second run lists the calls again, not twice.
        dialog.runButton()->click();
        EXPECT_TRUE(qttest::waitFor([&] { return !dialog.running(); }));
        EXPECT_EQ(ui.results->topLevelItemCount(), 4);
        press(ui.buttons, QDialogButtonBox::Ok);
    });
    // Running the test must leave the channel's settings as they were, byte for byte, even when
    // the dialog is closed with OK.
    EXPECT_EQ(std::memcmp(&document().channel(3).setup(), &before, sizeof before), 0);
    // Two runs have opened the connection by now. Zero handles means that both were closed again.
    EXPECT_EQ(control.connection("Press").handles, 0);

    // No controller answers at station 30.
    clickRow(4);
    withModal(ui().testButton, "CTestConnectionDlg", [&](QWidget *modal) {
        auto &dialog = *static_cast<CTestConnectionDlg *>(modal);
        dialog.runButton()->click();
        EXPECT_TRUE(qttest::waitFor([&] { return !dialog.running(); }));
        // A failed connect ends the run: there is no status or clock read, and no disconnect row,
        // since nothing was opened.
        ASSERT_EQ(dialog.ui().results->topLevelItemCount(), 1);
        EXPECT_EQ(cellTexts(dialog.ui().results, 0),
                  (QStringList{"TmxConnectChannel()", "33 Can't connect to Olan station."}));
        press(dialog.ui().buttons, QDialogButtonBox::Cancel);
    });
}

TEST_F(PolicyAndReportsTest, TheConnectionTestRunsBesideTheWindowAndStopsAfterTheCallInProgress) {
    startWith(cfgtest::crlf({"[Ch003]", "Ref=3", "Port=TMX_COM", "Device=1", "OlanStation=1", "Cpu=0"}));
    directory.write("plant.ini", cfgtest::crlf({"[Controller.Press]", "Port=TMX_COM", "Device=1", "Station=1"}));
    const tmxsim::Control control(window->library().vektDll());
    ASSERT_TRUE(control.bound()) << control.missing();
    ASSERT_EQ(control.loadPlant(directory.path() + "/plant.ini"), TMXSIM_OK);
    // The status read waits as a controller that does not answer makes it wait.
    ASSERT_EQ(control.setDelay("TmxRdStatus", 800), TMXSIM_OK);

    clickRow(3);
    // Starts as true so that the check at the end fails if the dialog's action never gets as far
    // as setting it.
    bool closedEarly = true;
    withModal(ui().testButton, "CTestConnectionDlg", [&](QWidget *modal) {
        auto &dialog = *static_cast<CTestConnectionDlg *>(modal);
        QTreeWidget *results = dialog.ui().results;
        QTest::mouseClick(dialog.runButton(), Qt::LeftButton);
        // The connect's row is there while the status read still waits.
        EXPECT_TRUE(qttest::waitFor([&] { return results->topLevelItemCount() == 1; }));
        EXPECT_TRUE(dialog.running());
        EXPECT_FALSE(dialog.runButton()->isEnabled());
        ASSERT_TRUE(dialog.stopButton()->isEnabled());
        QTest::mouseClick(dialog.stopButton(), Qt::LeftButton);
        // Stop can be pressed once per run. It goes grey at once, although the run itself lasts
        // until the waiting call returns.
        EXPECT_FALSE(dialog.stopButton()->isEnabled());
        EXPECT_TRUE(qttest::waitFor([&] { return !dialog.running(); }));
        // No clock read after the stop; the opened channel is closed again.
        QStringList functions;
        for (int row = 0; row < results->topLevelItemCount(); ++row)
            functions.push_back(results->topLevelItem(row)->text(0));
        // The status row is still listed because its call was already under way. It reads 0x0000
        // here, where the plant file has no Cpu0 line. The disconnect comes before the closing
        // "Stopped" row.
        EXPECT_EQ(functions, (QStringList{"TmxConnectChannel()", "TmxRdStatus() CPU 0: 0x0000",
                                          "TmxDisconnectChannel()", "Stopped"}));
        EXPECT_TRUE(dialog.runButton()->isEnabled());

        // OK while a call waits: the dialog closes when the call has returned, not before.
        dialog.runButton()->click();
        // The list held four rows from the stopped run, so a count of one shows that it was
        // cleared and that the new connect has returned, with the status read now waiting.
        EXPECT_TRUE(qttest::waitFor([&] { return results->topLevelItemCount() == 1; }));
        press(dialog.ui().buttons, QDialogButtonBox::Ok);
        // Read straight after the press, while the status read is still delayed. A dialog that
        // closed at once would already be hidden here.
        closedEarly = !dialog.isVisible();
    });
    EXPECT_FALSE(closedEarly);
    // Neither the stopped run nor the one ended by OK leaves its channel open.
    EXPECT_EQ(control.connection("Press").handles, 0);
}

// ---- address examples -----------------------------------------------------------------------------

TEST_F(PolicyAndReportsTest, ExamplesFollowTheAddressingCheckBoxes) {
    // The reference "a" differs from the channel number 005, so the addresses show which of the
    // two they were built from.
    startWith(cfgtest::crlf({"[Ch005]", "Ref=a", "Port=TMX_COM"}));
    clickRow(5);
    CRichTextLabel *link = ui().moreExamples;
    // Opens the dialog anew on every call and returns its rows, so each result reflects the check
    // boxes as they stand at that moment. The screenshot is taken only on request.
    const auto examples = [&](bool grab) {
        QList<QStringList> rows;
        auto done = qttest::whenModal("CExamplesDlg", [&](QWidget *modal) {
            auto &dialog = *static_cast<CExamplesDlg *>(modal);
            Ui::CExamplesDlg &ui = dialog.ui();
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("More examples..."));
            EXPECT_EQ(ui.banner->title(), QStringLiteral("Examples of addresses"));
            EXPECT_EQ(ui.banner->paragraph().words().join(QString()),
                      QStringLiteral("Here are samples off adresses to be entered in new tag definition dialog."));
            EXPECT_EQ(ui.examplesGroup->title(), QStringLiteral("List of addressing examples of selected channel"));
            EXPECT_EQ(headerTitles(ui.examples), (QStringList{"Veriable", "Address"}));
            for (int row = 0; row < ui.examples->topLevelItemCount(); ++row)
                rows.push_back(cellTexts(ui.examples, row));
            if (grab) qttest::screenshot(&dialog, QStringLiteral("examples_dialog"));
            press(ui.buttons, QDialogButtonBox::Ok);
        });
        // The click has to land on the link's own rectangle, as the label may also hold plain text
        // around it.
        QTest::mouseClick(link, Qt::LeftButton, {}, link->layout().links[0].rect.center());
        EXPECT_TRUE(*done);
        return rows;
    };
    // Short addressing: the channel in three digits, a letter, and the number in four digits, so
    // register 23 of channel 5 is 005 R 0023. A data block adds the element in five digits: 005 B
    // 4001 00010.
    EXPECT_EQ(examples(true), (QList<QStringList>{{"Register 23", "005R0023"},
                                                  {"Input 16", "005I0016"},
                                                  {"Output 64", "005O0064"},
                                                  {"Float register 3253", "005E3253"},
                                                  {"Flag 500", "005F0500"},
                                                  {"Data block 4001, element 10", "005B400100010"}}));
    clickOption(ui().longAddressing);
    // Long addressing widens the block number from four digits to five, 4001 becoming 04001, while
    // the element keeps its five: 005 B 04001 00010.
    EXPECT_EQ(examples(false).back(), (QStringList{"Data block 4001, element 10", "005B0400100010"}));
    clickOption(ui().singleReference);
    // The channel's reference "a" now replaces 005 in front. Long addressing is still ticked from
    // the step before, so register 23 has five digits: a R 00023.
    EXPECT_EQ(examples(false).front(), (QStringList{"Register 23", "aR00023"}));
}
