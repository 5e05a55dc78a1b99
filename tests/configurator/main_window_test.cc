// The main window, clicked through on the offscreen platform: start-up, the channel list and
// its buttons, the channel dialogs, files, and the commands that leave the window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTreeWidget>
#include <cstring>
#include <gtest/gtest.h>

#include "configurator/channel_list.h"
#include "configurator/channel_reports.h"
#include "configurator/dialogs.h"
#include "configurator/help.h"
#include "configurator/main_window.h"
#include "configurator/spin_boxes.h"
#include "configurator/widgets/rich_text_label.h"
#include "driver/core/config_loader.h"
#include "schema/config_schema.h"
#include "driver/core/driver_context.h"
#include "library_fixture.h"
#include "platform/filesystem.h"
#include "tests/support/qt_environment.h"
#include "tools/kdxhost/request.h"
#include "ui_comment_dialog.h"
#include "ui_directory_dialog.h"
#include "ui_driver_number_dialog.h"
#include "ui_examples_dialog.h"
#include "ui_main_window.h"
#include "ui_modem_dialog.h"
#include "ui_reference_dialog.h"
#include "window_fixture.h"
#include "working_directory.h"

// ---- start-up -------------------------------------------------------------------------------------

TEST_F(MainWindowTest, FirstRunAsksForTheLibraryDirectoryStoresItAndRuns) {
    window = std::make_unique<CConfiguratorDlg>();
    bool asked = false;
    // The handler has to be armed before initialize() is called: the directory dialog runs its own
    // event loop inside that call, and nothing after the call runs until the handler has closed
    // the dialog. That is also why the flags can be checked right after the return, without
    // waiting.
    auto done = qttest::whenModal("CDirectoryDlg", [&](QWidget *modal) {
        asked = true;
        qttest::screenshot(modal, QStringLiteral("startup_directory_dialog"));
        chooseOther(library)(modal);
    });
    ASSERT_TRUE(window->initialize());
    EXPECT_TRUE(*done && asked);
    EXPECT_TRUE(prompter.messages.empty()); // no restart on the first run
    // The whole file is compared, so a second key, another section or different line ends would
    // fail here, not just a wrong directory.
    EXPECT_EQ(directory.read("KeloDriverConfigurator.ini"), cfgtest::crlf({"[General]", "VEKT=" + library}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelo-Marten driver configurator [UNDEFINED]"));
    // The number falls back to 1 although no file with it was found. That is why the title says
    // UNDEFINED instead of naming a file, and why the number and fileKnown() have to be checked
    // separately.
    EXPECT_EQ(document().driverNumber(), 1);
    EXPECT_FALSE(document().fileKnown());
    // Start-up loads a library from another directory and runs a directory dialog, and neither may
    // leave the process in a different working directory.
    EXPECT_EQ(platform::currentDirectory(), directory.path());
    // The library filled the new-channel template.
    EXPECT_STREQ(document().newChannelTemplate().channel, "Olan");
    EXPECT_EQ(document().newChannelTemplate().tcpPort, 5050);
    // Without an entry of the file's own, the edit shows the configurator's directory.
    EXPECT_FALSE(ui().specifiedDirectory->isChecked());
    EXPECT_TRUE(ui().detectDirectory->isChecked());
    // The edit shows a directory here while the document has none of its own, so the text of the
    // edit alone doesn't tell what the file will contain. The two options above do.
    EXPECT_EQ(ui().directory->text(), QString::fromStdString(library));
    EXPECT_FALSE(ui().directory->isEnabled());
    EXPECT_FALSE(ui().browse->isEnabled());
}

TEST_F(MainWindowTest, ATooOldLibraryAsksForAnotherAndWantsARestart) {
    // 1.3.99 sits just below the limit of 1.3.100. Compared as text it would rank higher, since
    // '9' sorts after '1', so this version also checks that the parts are compared as numbers.
    const std::string old = cfgtest::variantDir("version-1.3.99");
    useLibrary(old);
    window = std::make_unique<CConfiguratorDlg>();
    auto done = qttest::whenModal("CDirectoryDlg", chooseOther(library));
    // The result is false even though a good directory was just picked. The choice is stored for
    // the next start and the program doesn't go on with it, unlike on the first run, where
    // initialize() returns true after the same dialog.
    EXPECT_FALSE(window->initialize());
    EXPECT_TRUE(*done);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("Loaded VektDll (1.3.99) from directory:\n%1\nis not correct.\n\nVersion should be >= "
                             "1.3.100\n\nPlease choose another location for VektDll.")
                  .arg(QString::fromStdString(old)));
    EXPECT_EQ(prompter.messages[0].icon, CPrompter::Icon::Information);
    // The restart message comes second, after the dialog has delivered its directory; the message
    // before it is what leads the user into the dialog.
    EXPECT_EQ(prompter.messages[1].text, kRestart);
    EXPECT_EQ(prompter.messages[1].icon, CPrompter::Icon::Information);
    // A new settings object is built on the test's directory, so the check doesn't depend on
    // anything the window still holds.
    EXPECT_EQ(cfg::ConfiguratorSettings(directory.path()).libraryDirectory(), library);
}

TEST_F(MainWindowTest, ALibraryThatCannotInitialiseOffersTheDirectoryDialogAgain) {
    useLibrary(cfgtest::variantDir("init-fails"));
    window = std::make_unique<CConfiguratorDlg>();
    auto done = qttest::whenModal("CDirectoryDlg", chooseOther(library));
    EXPECT_FALSE(window->initialize());
    EXPECT_TRUE(*done);
    // The vectors are compared in order and in length: first the failure, then the restart
    // request, and nothing else in between.
    EXPECT_EQ(messageTexts(), (std::vector<QString>{QStringLiteral("Can't initalize driver (VektDrv.exe)"), kRestart}));
    EXPECT_EQ(cfg::ConfiguratorSettings(directory.path()).libraryDirectory(), library);
}

TEST_F(MainWindowTest, ALibraryWithoutTheChannelSetupQueryEndsTheProgram) {
    useLibrary(cfgtest::variantDir("missing-TmxGetChannelSetup"));
    window = std::make_unique<CConfiguratorDlg>();
    EXPECT_FALSE(window->initialize());
    // One message and no more. The directory dialog isn't offered here and no restart is asked
    // for, unlike with a library that is too old or fails to initialise.
    EXPECT_EQ(messageTexts(), std::vector<QString>{QStringLiteral("Can't load TmxGetChannelSetup()")});
}

TEST_F(MainWindowTest, WithFilesThreeAndSevenItEditsThree) {
    // Seven is written before three, so taking the file that was created first would not give the
    // expected number.
    directory.write("KDXLMR07.INT", cfgtest::crlf({"[Ch007]", "Ref=7"}));
    // Each entry of [General] has its counterpart in the window: ADDRESS=CHAR checks the single
    // reference option, and VEKT selects the specified directory, fills the edit and enables it.
    directory.write("KDXLMR03.INT",
                    cfgtest::crlf({"[General]", "ADDRESS=CHAR", "VEKT=/opt/driver/vekt", "[Ch003]", "Ref=3"}));
    useLibrary(library);
    ASSERT_TRUE(start());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelo-Marten driver configurator [KDXLMR03.INT]"));
    EXPECT_EQ(document().driverNumber(), 3);
    EXPECT_TRUE(document().fileKnown());
    // Channel 7 of the other file must not show up: one file is read, the two aren't merged.
    EXPECT_EQ(rowNumbers(), QStringList{"003"});
    EXPECT_TRUE(ui().singleReference->isChecked());
    EXPECT_TRUE(ui().specifiedDirectory->isChecked());
    EXPECT_EQ(ui().directory->text(), QStringLiteral("/opt/driver/vekt"));
    EXPECT_TRUE(ui().directory->isEnabled());
    EXPECT_TRUE(buttonsDisabled());
}

// ---- the list -------------------------------------------------------------------------------------

TEST_F(MainWindowTest, RowsShowWhatTheirPortHas) {
    startWith(portsFile());
    ASSERT_EQ(list()->columnCount(), 10);
    // The titles; one that the column is too narrow for is shown cut with "...", whole in its
    // tooltip.
    QStringList titles;
    for (int i = 0; i < 10; ++i) {
        titles.push_back(list()->headerItem()->toolTip(i));
        const QString shown = list()->headerItem()->text(i);
        // chopped(1) takes off one character, so the cut mark must be the single ellipsis
        // character. "Profi-Ol…" becomes "Profi-Ol", which the full title starts with; three
        // separate dots would leave two behind and fail.
        EXPECT_TRUE(shown == titles.back() || titles.back().startsWith(shown.chopped(1))) << shown.toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"Channel", "Ref", "Olan Station", "Profi-Olan Station", "Port/Type", "Com",
                                   "Baud [bps]", "Phone Number", "IP Address", "Comment"}));
    // textAlignment() also carries the vertical flags, so the horizontal part is masked out before
    // comparing.
    EXPECT_EQ(list()->headerItem()->textAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(list()->headerItem()->textAlignment(9) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    for (int i = 0; i < 10; ++i) {
        // The widths in kColumns are minimums. A column may come out wider because its title,
        // measured in the header's own font, has to fit as well.
        EXPECT_GE(list()->columnWidth(i), CChannelList::kColumns[i].width) << i;
        EXPECT_GT(list()->columnWidth(i), list()->header()->fontMetrics().horizontalAdvance(titles[i])) << i;
    }
    EXPECT_EQ(CChannelList::kColumns[0].width, 55);
    EXPECT_EQ(CChannelList::kColumns[7].width, 105);
    EXPECT_TRUE(list()->header()->sectionsMovable());

    // The expected texts stand in the order of the ten titles above. The port decides which
    // columns are filled: the Modem row shows its com port 5 and the phone number but no baud
    // rate, while the Socket row shows its address and no com port.
    const struct {
        int number;
        QStringList texts;
    } rows[] = {
        {0, {"000", "0", "", "", "PGU", "3", "9600", "", "", "programming port"}},
        {1, {"001", "1", "8", "", "Olan", "4", "19200", "", "", ""}},
        {2, {"002", "2", "9", "", "Modem", "5", "", "0123 4567", "", ""}},
        {3, {"003", "3", "10", "", "RAS", "", "", "", "", ""}},
        {4, {"004", "4", "11", "", "PC104", "", "", "", "", ""}},
        {5, {"005", "5", "12", "", "Dovo", "", "", "", "", ""}},
        {6, {"006", "6", "13", "", "Socket", "", "", "", "192.168.0.10", ""}},
        {7, {"007", "7", "", "", "USB", "", "", "", "", ""}},
        {8, {"008", "8", "15", "", "USB", "", "", "", "", ""}},
        {9, {"009", "9", "16", "", "Profi-Olan", "", "", "", "10.0.0.1", ""}},
        // No "Port" key: the field stays as the fresh entry had it, serial.
        {12, {"012", "c", "17", "", "Olan", "0", "0", "", "", ""}},
    };
    for (const auto &row : rows) EXPECT_EQ(rowTexts(row.number), row.texts) << row.number;
    // The table has channels 0 to 9 and 12, which makes 11. The loop looks up the expected rows
    // one by one, so a surplus row would be noticed here and nowhere else.
    EXPECT_EQ(rowNumbers().size(), 11);
    qttest::screenshot(window.get(), QStringLiteral("main_window"));
}

TEST_F(MainWindowTest, AnUnknownPortLeavesTheRowEmpty) {
    startWith(cfgtest::crlf({"[Ch004]", "Ref=4", "OlanStation=2", "Comment=odd"}));
    // The port is changed in the document behind the list's back, so the row still shows the old
    // texts. Accepting the dialog further down is what makes the window write the row again.
    document().channel(4).setup().port = 11;
    // The item is remembered so that the test can tell an update in place from a row that was
    // deleted and inserted anew.
    QTreeWidgetItem *row = list()->rowOf(4);
    clickRow(4);
    auto done = qttest::whenModal("vektusr::ConnectionDialog",
                                  [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    ui().modifyButton->click();
    ASSERT_TRUE(*done);
    EXPECT_EQ(list()->rowOf(4), row);
    // The file gave this channel station 2, yet the station column is blank: its text depends on a
    // known port. Channel number, reference and comment don't depend on the port and stay.
    EXPECT_EQ(rowTexts(4), (QStringList{"004", "4", "", "", "", "", "", "", "", "odd"}));
}

TEST_F(MainWindowTest, SelectionEnablesTheChannelButtons) {
    startWith(portsFile());
    EXPECT_TRUE(buttonsDisabled());
    EXPECT_EQ(ui().example->text(), QStringLiteral("<font color=\"gray\">null</font>"));

    clickRow(1);
    // The argument is the state expected of the modem button: channel 1 has no modem, channel 2
    // below has one, and the other channel buttons are enabled for both.
    EXPECT_TRUE(buttonsEnabled(false));
    EXPECT_EQ(window->selectedChannel(), 1);
    // The example is built from three coloured parts: the channel number with three digits in red,
    // the letter R in blue and the address in green.
    EXPECT_EQ(
        ui().example->text(),
        QStringLiteral("<font color=\"red\">001</font><font color=\"blue\">R</font><font color=\"green\">0100</font>"));
    clickRow(2); // UseModem set
    EXPECT_TRUE(buttonsEnabled(true));
    QTest::keyClick(list(), Qt::Key_Up); // the keys move the selection like a click
    EXPECT_EQ(window->selectedChannel(), 1);
    EXPECT_TRUE(buttonsEnabled(false));

    // The text is kept for comparison because losing the selection by a click on empty space
    // leaves the last example standing. Removing the selected channel, tested further down, does
    // reset it.
    const QString before = ui().example->text();
    clickBelowRows();
    EXPECT_EQ(list()->selectedRow(), nullptr);
    EXPECT_TRUE(buttonsDisabled());
    EXPECT_EQ(ui().example->text(), before);
}

TEST_F(MainWindowTest, TheExampleFollowsTheAddressingOptions) {
    // Channel number and reference differ on purpose, 010 against a, so the red part of the
    // example shows which of the two is in use.
    startWith(cfgtest::crlf({"[Ch010]", "Ref=a"}));
    clickRow(10);
    clickOption(ui().singleReference);
    EXPECT_TRUE(document().singleReferenceChar());
    EXPECT_EQ(
        ui().example->text(),
        QStringLiteral("<font color=\"red\">a</font><font color=\"blue\">R</font><font color=\"green\">0100</font>"));
    // The first option stays on, so the two add up: the red part remains the reference a, and the
    // address grows from four digits to five, 0100 to 00100.
    clickOption(ui().longAddressing);
    EXPECT_TRUE(document().longAddressing());
    EXPECT_EQ(
        ui().example->text(),
        QStringLiteral("<font color=\"red\">a</font><font color=\"blue\">R</font><font color=\"green\">00100</font>"));
}

// ---- channel dialogs ----------------------------------------------------------------------------

TEST_F(MainWindowTest, AddTakesTheLibraryDialogsResultUnderTheFirstFreeNumber) {
    startWith("");
    auto asSocket = [](QWidget *dialog) {
        auto *port = child<QComboBox>(dialog, "port");
        // The entry is found through the port value stored as its data, so the test doesn't depend
        // on the order or the wording of the drop-down list.
        port->setCurrentIndex(port->findData(TMX_SOCKET));
        // The library's dialog is reached through the object names of its widgets. The window's
        // own dialogs, by contrast, are cast to their class and used through ui().
        child<QLineEdit>(dialog, "ipAddress")->setText(QStringLiteral("172.16.0.5"));
        child<QSpinBox>(dialog, "olanStation")->setValue(21);
        qttest::screenshot(dialog, QStringLiteral("add_connection_dialog"));
        static_cast<QDialog *>(dialog)->accept();
    };
    withModal(ui().addButton, "vektusr::ConnectionDialog", asSocket);
    EXPECT_EQ(rowTexts(0), (QStringList{"000", "0", "21", "", "Socket", "", "", "", "172.16.0.5", ""}));
    const cfg::ConfigChannel &added = document().channel(0);
    EXPECT_TRUE(added.defined());
    EXPECT_EQ(added.referenceChar(), '0');
    // The handler sets none of the modem options, so these three are the values a new channel
    // starts with.
    EXPECT_EQ(added.modemSample(), 8);
    EXPECT_EQ(added.modemIncomingCallSample(), 0);
    EXPECT_EQ(added.modemClockSync(), 1);
    // The library's own bytes came with the template.
    EXPECT_EQ(std::memcmp(added.setup().libraryOwned, document().newChannelTemplate().libraryOwned,
                          sizeof added.setup().libraryOwned),
              0);

    // The next channel starts from the settings the last one left in the template.
    int shownPort = -1;
    withModal(ui().addButton, "vektusr::ConnectionDialog", [&](QWidget *dialog) {
        // The port has to be read inside the handler, before accept(), because the dialog's
        // widgets may be gone once the call that opened it returns. The starting value of -1 shows
        // up in the check below if the handler never ran.
        shownPort = child<QComboBox>(dialog, "port")->currentData().toInt();
        static_cast<QDialog *>(dialog)->accept();
    });
    EXPECT_EQ(shownPort, TMX_SOCKET);
    EXPECT_EQ(rowTexts(1).mid(0, 2), (QStringList{"001", "1"}));

    // Cancel adds nothing.
    withModal(ui().addButton, "vektusr::ConnectionDialog",
              [](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    // A cancelled add must not use up a number either: channel 2 stays free and gets no row.
    EXPECT_EQ(rowNumbers(), (QStringList{"000", "001"}));
    qttest::screenshot(window.get(), QStringLiteral("main_window_added"));
}

TEST_F(MainWindowTest, AddFillsTheGapWithItsNumberAndReference) {
    // Number 2 is the lowest free one, so the new channel goes there and not behind 3 as number 4.
    // Its reference follows the number.
    startWith(cfgtest::crlf({"[Ch000]", "Ref=0", "[Ch001]", "Ref=1", "[Ch003]", "Ref=3"}));
    withModal(ui().addButton, "vektusr::ConnectionDialog",
              [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    EXPECT_EQ(rowNumbers(), (QStringList{"000", "001", "002", "003"}));
    EXPECT_EQ(rowTexts(2)[1], QStringLiteral("2"));
}

TEST_F(MainWindowTest, AddWithEveryChannelDefinedIsRefused) {
    startWith("");
    // The entries are marked in the document directly, which spares 256 dialogs. The list gets no
    // rows this way, so the refusal has to come from the document and not from a count of rows.
    for (int n = 0; n < cfg::kChannelCount; ++n) document().channel(n).setDefined(true);
    // No handler is armed for this click. The refusal has to come before the connection dialog is
    // opened, as an open dialog would wait here for an answer.
    ui().addButton->click();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("All 256 channels are defined.\nPlease remove a channel before adding another one."));
    EXPECT_EQ(prompter.messages[0].icon, CPrompter::Icon::Warning);
}

TEST_F(MainWindowTest, ModifyAndDoubleClickEditTheRowsChannel) {
    startWith(portsFile());
    clickRow(1);
    withModal(ui().modifyButton, "vektusr::ConnectionDialog", [](QWidget *dialog) {
        child<QComboBox>(dialog, "baudRate")->setCurrentText(QStringLiteral("38400"));
        static_cast<QDialog *>(dialog)->accept();
    });
    // Both places are checked, the text in the row and the number in the document, since an
    // accepted dialog has to reach the two of them.
    EXPECT_EQ(rowTexts(1)[6], QStringLiteral("38400"));
    EXPECT_EQ(document().channel(1).setup().baudRate, 38400);

    // A cancelled dialog changes nothing, whatever it showed.
    const TmxChannelSetup before = document().channel(6).setup();
    clickRow(6);
    auto done = qttest::whenModal("vektusr::ConnectionDialog", [](QWidget *dialog) {
        child<QSpinBox>(dialog, "tcpPort")->setValue(1);
        // The value is changed before the dialog is rejected, so a dialog that wrote straight into
        // the channel instead of into a copy would be caught.
        static_cast<QDialog *>(dialog)->reject();
    });
    QTreeWidgetItem *row = list()->rowOf(6);
    // A double click opens the dialog here and not a button, which is why the handler was armed by
    // hand above instead of through withModal().
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(row).center());
    EXPECT_TRUE(*done);
    // The setup is compared byte by byte, so fields that have no column in the list, such as the
    // TCP port changed above, are covered too.
    EXPECT_EQ(std::memcmp(&document().channel(6).setup(), &before, sizeof before), 0);
}

TEST_F(MainWindowTest, RemoveDeletesTheRowAndTheEntry) {
    startWith(portsFile());
    clickRow(0);
    ui().removeButton->click();
    EXPECT_EQ(list()->rowOf(0), nullptr);
    EXPECT_FALSE(document().channel(0).defined());
    // Channel 0 had the comment "programming port". Clearing the defined flag alone isn't enough:
    // a channel added later under this number would otherwise inherit the old text.
    EXPECT_EQ(document().channel(0).comment(), "");
    EXPECT_TRUE(prompter.messages.empty()); // without asking
    EXPECT_EQ(list()->selectedRow(), nullptr);
    EXPECT_TRUE(buttonsDisabled());
    // The example follows: no channel is selected any more.
    EXPECT_EQ(ui().example->text(), QStringLiteral("<font color=\"gray\">null</font>"));
}

TEST_F(MainWindowTest, AnAddedChannelIsSelectedAndInView) {
    std::string file;
    // Sixty rows, 0 to 59, are more than the list can show at once, so the new row 60 starts out
    // of view and has to be scrolled to.
    for (int number = 0; number < 60; ++number) {
        char section[16];
        std::snprintf(section, sizeof section, "[Ch%03d]", number);
        file += cfgtest::crlf({section, "Port=TMX_COM"});
    }
    startWith(file);
    // With the first row selected the list stands at its top, and the selection has to move from
    // there to the new channel.
    clickRow(0);
    withModal(ui().addButton, "vektusr::ConnectionDialog",
              [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    QTreeWidgetItem *added = list()->rowOf(60);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(list()->selectedRow(), added);
    // The rectangle of the row must lie completely inside the viewport; a row cut off at the lower
    // edge doesn't count as in view.
    EXPECT_TRUE(list()->viewport()->rect().contains(list()->visualItemRect(added)));
    EXPECT_TRUE(buttonsEnabled(false));
    EXPECT_EQ(window->selectedChannel(), 60);
    EXPECT_EQ(ui().example->text(), QStringLiteral("<font color=\"red\">060</font><font color=\"blue\">R</font>"
                                                   "<font color=\"green\">0100</font>"));
}

TEST_F(MainWindowTest, RenumberingMovesTheWholeEntry) {
    // The moved entry gets a comment, a modem option and a station of its own, so that a move
    // which forgets one of them shows. Channel 6 is there to show that the row changes its place
    // in the order.
    startWith(cfgtest::crlf({"[Ch005]", "Ref=5", "Comment=kiln", "Port=TMX_TAPI", "UseModem=1", "ModemSample=ALWAYS",
                             "OlanStation=44", "[Ch006]", "Ref=6"}));
    clickRow(5);
    bool stationShown = false;
    withModal(ui().referenceButton, "CReferenceDlg", [&](QWidget *modal) {
        auto *dialog = static_cast<CReferenceDlg *>(modal);
        stationShown = dialog->ui().station->text() == QStringLiteral("44");
        // The number alone is changed and the reference field is left as it was, so the channel
        // must arrive at 9 still carrying the reference 5.
        typeInto(dialog->ui().number, QStringLiteral("9"));
        dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(stationShown);
    EXPECT_TRUE(prompter.messages.empty());
    // The list stays sorted by channel number: the row that stood before 006 now stands after it.
    EXPECT_EQ(rowNumbers(), (QStringList{"006", "009"}));
    EXPECT_FALSE(document().channel(5).defined());
    const cfg::ConfigChannel &moved = document().channel(9);
    EXPECT_TRUE(moved.defined());
    EXPECT_EQ(moved.comment(), "kiln");
    EXPECT_EQ(moved.referenceChar(), '5');
    // ALWAYS in the file is held as 4 in the channel.
    EXPECT_EQ(moved.modemSample(), 4);
    EXPECT_EQ(moved.setup().olanStation, 44);
    // The selection follows the channel to its new number, so the next button works on the moved
    // channel without another click.
    EXPECT_EQ(window->selectedChannel(), 9);
    EXPECT_EQ(
        ui().example->text(),
        QStringLiteral("<font color=\"red\">009</font><font color=\"blue\">R</font><font color=\"green\">0100</font>"));
}

TEST_F(MainWindowTest, ReferenceSettingsRefuseWhatAnotherChannelUses) {
    startWith(cfgtest::crlf({"[Ch002]", "Ref=x", "[Ch004]", "Ref=x", "[Ch005]", "Ref=5", "[Ch007]", "Ref=7"}));
    // Selects the channel, types both fields and confirms. The row has to be clicked first, as the
    // dialog edits whichever channel is selected.
    auto set = [this](int number, const char *channel, const char *reference) {
        clickRow(number);
        withModal(ui().referenceButton, "CReferenceDlg", [&](QWidget *modal) {
            auto *dialog = static_cast<CReferenceDlg *>(modal);
            typeInto(dialog->ui().number, QLatin1String(channel));
            typeInto(dialog->ui().reference, QLatin1String(reference));
            dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
        });
    };
    const QString numberUsed = QStringLiteral("Channel number already used.\nPlease choose another one.");
    const QString referenceUsed = QStringLiteral("Reference number already used.\nPlease choose another one.");
    // Channel 5 may not take number 7, and on the free number 6 it may not take the reference 7 of
    // channel 7, but it may keep its own values. Channels 2 and 4 already share x in the file:
    // confirming it is accepted for 2 and refused for 4.
    const struct {
        int number;
        const char *channel;
        const char *reference;
        QString refusal; // empty: accepted
    } cases[] = {
        {5, "7", "5", numberUsed}, {5, "6", "7", referenceUsed}, {5, "5", "5", QString()},
        {2, "2", "x", QString()},  {4, "4", "x", referenceUsed}, {7, "7", "q", QString()},
    };
    // The cases build on each other, and their order matters: the last one gives channel 7 the
    // reference q, which frees the 7 that the second case needs to find in use.
    for (const auto &entry : cases) {
        // The messages pile up over the cases, so they are dropped here; otherwise the refusal of
        // an earlier case would count against a later one.
        prompter.messages.clear();
        set(entry.number, entry.channel, entry.reference);
        if (entry.refusal.isEmpty()) {
            EXPECT_TRUE(prompter.messages.empty()) << entry.number << entry.channel << entry.reference;
        } else {
            EXPECT_EQ(messageTexts(), std::vector<QString>{entry.refusal}) << entry.number << entry.channel;
        }
    }
    // The refused cases have left the numbers alone. Had the first or second one gone through,
    // channel 5 would be missing here.
    EXPECT_EQ(rowNumbers(), (QStringList{"002", "004", "005", "007"}));
    EXPECT_EQ(rowTexts(7)[1], QStringLiteral("q"));
    EXPECT_EQ(document().channel(7).referenceChar(), 'q');
    EXPECT_EQ(document().channel(5).referenceChar(), '5');
}

TEST_F(MainWindowTest, ModemOptionsOnlyForModemChannels) {
    startWith(portsFile());
    clickRow(1);
    EXPECT_FALSE(ui().modemButton->isEnabled());
    clickRow(2);
    ASSERT_TRUE(ui().modemButton->isEnabled());
    withModal(ui().modemButton, "CModemDlg", [](QWidget *modal) {
        auto *dialog = static_cast<CModemDlg *>(modal);
        dialog->ui().sample->setCurrentText(QStringLiteral("ALWAYS"));
        dialog->ui().incoming->setCurrentText(QStringLiteral("YES"));
        dialog->ui().clock->setCurrentText(QStringLiteral("TIMESTAMP"));
        dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
    });
    // The chosen entries are stored as numbers: ALWAYS as 4, YES as 1 and TIMESTAMP as 2. The same
    // word can mean another number in another list: ALWAYS for the clock is 3, see the last test.
    EXPECT_EQ(document().channel(2).modemSample(), 4);
    EXPECT_EQ(document().channel(2).modemIncomingCallSample(), 1);
    EXPECT_EQ(document().channel(2).modemClockSync(), 2);
    // The modem options have no column of their own, so the row must read as before.
    EXPECT_EQ(rowTexts(2), (QStringList{"002", "2", "9", "", "Modem", "5", "", "0123 4567", "", ""}));
}

TEST_F(MainWindowTest, CommentOfEightyCharactersIsStoredWhole) {
    startWith(portsFile());
    clickRow(3);
    const QString comment = QString(80, QLatin1Char('k'));
    withModal(ui().commentButton, "CCommentDlg", [&](QWidget *modal) {
        auto *dialog = static_cast<CCommentDlg *>(modal);
        dialog->ui().comment->setPlainText(comment);
        dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(rowTexts(3)[9], comment);
    EXPECT_EQ(document().channel(3).comment(), comment.toStdString());
    // Saving through the document leaves the window's save button, and any question it might ask,
    // out of this test.
    document().Save();
    // The line end is part of the searched text, so a comment cut short or followed by something
    // else isn't found.
    EXPECT_NE(directory.read("KDXLMR01.INT").find("Comment=" + comment.toStdString() + "\r\n"), std::string::npos);
}

// ---- files --------------------------------------------------------------------------------------

TEST_F(MainWindowTest, OpenReadsAnotherNumbersFile) {
    startWith(portsFile());
    directory.write("KDXLMR04.INT", cfgtest::crlf({"[Ch020]", "Ref=k", "Port=TMX_SOCKET", "IpAddress=1.1.1.1"}));
    // Opens the number dialog, types the number and confirms; used once for a number without a
    // file and once for one with a file.
    auto openNumber = [this](const char *number) {
        withModal(ui().openButton, "CDriverNumberDlg", [number](QWidget *modal) {
            auto *dialog = static_cast<CDriverNumberDlg *>(modal);
            typeInto(dialog->ui().number, QLatin1String(number));
            dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
        });
    };
    openNumber("5");
    EXPECT_EQ(messageTexts(), std::vector<QString>{QStringLiteral("Could not open file [KDXLMR05.INT]")});
    // A failed open leaves everything as it was: the title still names file 1 and its 11 rows are
    // still listed. The current document must therefore not be cleared before the new file is
    // known to be readable.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelo-Marten driver configurator [KDXLMR01.INT]"));
    EXPECT_EQ(rowNumbers().size(), 11);

    openNumber("4");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelo-Marten driver configurator [KDXLMR04.INT]"));
    EXPECT_EQ(rowNumbers(), QStringList{"020"});
    // Filling the list again must not add the columns a second time.
    EXPECT_EQ(list()->columnCount(), 10);
    EXPECT_EQ(rowTexts(20)[8], QStringLiteral("1.1.1.1"));
    // Channel 0 came from the first file. It has to be gone from the document too, not just from
    // the list, or the next save would write it into file 4.
    EXPECT_FALSE(document().channel(0).defined());
}

TEST_F(MainWindowTest, SaveWritesAtOnceWhenStartUpFoundTheFile) {
    startWith(cfgtest::crlf({"[Ch000]", "Ref=0"}));
    clickOption(ui().longAddressing);
    // No dialog handler is armed, because the file number is already known and the click has to
    // write straight away.
    ui().saveButton->click();
    const std::string file = directory.read("KDXLMR01.INT");
    // No "VEKT": the file names no directory of its own, whatever the edit shows.
    EXPECT_EQ(file.rfind(cfgtest::crlf({"[General]", "ENABLE_LONG_ADDRESSING=YES", "[Ch000]"}), 0), 0u) << file;
}

TEST_F(MainWindowTest, SaveWithoutAFileAsksForTheNumber) {
    startWith("");
    withModal(ui().addButton, "vektusr::ConnectionDialog",
              [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    withModal(ui().saveButton, "CDriverNumberDlg", [](QWidget *modal) {
        auto *dialog = static_cast<CDriverNumberDlg *>(modal);
        typeInto(dialog->ui().number, QStringLiteral("12"));
        dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
    });
    // The number typed in the dialog becomes the file name and the title, so later saves belong to
    // file 12.
    EXPECT_TRUE(directory.exists("KDXLMR12.INT"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelo-Marten driver configurator [KDXLMR12.INT]"));
}

TEST_F(MainWindowTest, TheLibraryDirectoryOfTheFile) {
    startWith("");
    // The prompter stands in for the system's folder dialog: it hands out the folders listed here
    // and records the title and the starting directory it was asked with.
    prompter.folders = {QStringLiteral("/srv/vektdll")};
    clickOption(ui().specifiedDirectory);
    EXPECT_TRUE(document().hasLibraryDirectory());
    EXPECT_TRUE(ui().browse->isEnabled());
    ui().browse->click();
    ASSERT_EQ(prompter.folderRequests.size(), 1u);
    EXPECT_EQ(prompter.folderRequests[0].first, QStringLiteral("Set VektDll directory"));
    // Browsing starts from the directory the edit showed until then, the configurator's own.
    EXPECT_EQ(prompter.folderRequests[0].second, QString::fromStdString(library));
    EXPECT_EQ(ui().directory->text(), QStringLiteral("/srv/vektdll"));
    withModal(ui().saveAsButton, "CDriverNumberDlg", [](QWidget *modal) {
        // The dialog is confirmed without typing, so the number it proposes is used, and the
        // result is file 1.
        static_cast<CDriverNumberDlg *>(modal)->ui().buttons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(directory.read("KDXLMR01.INT"), cfgtest::crlf({"[General]", "VEKT=/srv/vektdll"}));

    clickOption(ui().detectDirectory);
    EXPECT_FALSE(ui().directory->isEnabled());
    document().Save();
    EXPECT_EQ(directory.read("KDXLMR01.INT"), "");
}

TEST_F(MainWindowTest, SettingsStoresTheConfiguratorsLibraryAndAsksForARestart) {
    startWith("");
    withModal(ui().settingsButton, "CDirectoryDlg", chooseOther("/other/vektdll"));
    EXPECT_EQ(messageTexts(), std::vector<QString>{kRestart});
    EXPECT_EQ(prompter.messages[0].icon, CPrompter::Icon::Information);
    // The directory goes into the configurator's settings, which are separate from the VEKT entry
    // of a driver file tested above.
    EXPECT_EQ(cfg::ConfiguratorSettings(directory.path()).libraryDirectory(), "/other/vektdll");
    EXPECT_TRUE(window->library().loaded()); // the running program keeps its library
}

// ---- commands ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, MoreExamplesNeedsASelectedChannel) {
    startWith(portsFile());
    CRichTextLabel *link = ui().moreExamples;
    // The label lays out a link of two words as two separate areas, each with its own rectangle.
    // The click below goes to the centre of the first.
    ASSERT_EQ(link->layout().links.size(), 2u); // "More" and "examples..."
    const QPoint onLink = link->layout().links[0].rect.center();
    QTest::mouseClick(link, Qt::LeftButton, {}, onLink);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("First please select some channel on the list."));
    EXPECT_EQ(prompter.messages[0].icon, CPrompter::Icon::Warning);

    clickRow(6);
    QString first;
    auto done = qttest::whenModal("CExamplesDlg", [&](QWidget *modal) {
        first = static_cast<CExamplesDlg *>(modal)->ui().examples->topLevelItem(0)->text(1);
        static_cast<QDialog *>(modal)->accept();
    });
    QTest::mouseClick(link, Qt::LeftButton, {}, onLink);
    EXPECT_TRUE(*done);
    // The first example is made for the selected channel: 006 is its number, followed by R and the
    // address.
    EXPECT_EQ(first, QStringLiteral("006R0023"));
    // Still the one message from the first click: with a channel selected, the warning must not
    // appear again.
    EXPECT_EQ(prompter.messages.size(), 1u);
}

TEST_F(MainWindowTest, KeysOfTheWindow) {
    startWith(portsFile());
    auto advanced =
        qttest::whenModal("CAdvancedSettingsDlg", [](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(*advanced);

    // Enter presses "Open..." (but not from the channel list, see unsaved_work_test.cc).
    EXPECT_TRUE(ui().openButton->isDefault());
    // The focus is moved to an option because it doesn't use Return itself. The key then passes on
    // to the dialog, which presses its default button.
    ui().singleReference->setFocus();
    auto done = qttest::whenModal("CDriverNumberDlg", [](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    QTest::keyClick(ui().singleReference, Qt::Key_Return);
    EXPECT_TRUE(qttest::waitFor([&] { return *done; }));

    // Escape closes the window.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    // Escape ends the dialog as rejected, so a caller that looks at the result can tell it from an
    // accepted one.
    EXPECT_EQ(window->result(), static_cast<int>(QDialog::Rejected));
}

TEST_F(MainWindowTest, TestConnectionAndExit) {
    startWith(portsFile());
    clickRow(9);
    withModal(ui().testButton, "CTestConnectionDlg", [](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    EXPECT_FALSE(ui().newButton->isEnabled());
    EXPECT_FALSE(ui().autoTest->isEnabled());
    ui().exitButton->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, HelpAndAboutAreWhereAUserLooks) {
    startWith("");
    ui().helpButton->click();
    // The help window isn't modal: the click returns with the window open, so it can be looked at
    // directly and needs no handler.
    ASSERT_NE(CHelpWindow::current(), nullptr);
    EXPECT_EQ(CHelpWindow::current()->browser()->source().fragment(), QStringLiteral("main"));

    withModal(ui().aboutButton, "CAboutDlg", [](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
    auto *about = window->findChild<QAction *>(QStringLiteral("aboutAction"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("&About KeloDriverConfigurator..."));
    // Having the window as parent isn't enough for an action; it has to be in the window's action
    // list for the window to offer it or react to a shortcut of it.
    EXPECT_TRUE(window->actions().contains(about));
    auto done = qttest::whenModal("CAboutDlg", [](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
    about->trigger();
    EXPECT_TRUE(*done);

    // The help window goes with the main window.
    window.reset();
    EXPECT_TRUE(qttest::waitFor([] { return CHelpWindow::current() == nullptr; }));
}

// ---- what the driver makes of it -----------------------------------------------------------------

TEST_F(MainWindowTest, TheDriverReadsTheSavedChannelsAsTheyWereEdited) {
    // The file has to exist before start-up. It makes 2 the edited number, and the save button at
    // the end then writes without asking for one.
    directory.write("KDXLMR02.INT", "");
    useLibrary(library);
    ASSERT_TRUE(start());
    withModal(ui().addButton, "vektusr::ConnectionDialog", [](QWidget *dialog) {
        auto *port = child<QComboBox>(dialog, "port");
        port->setCurrentIndex(port->findData(TMX_PROFI_OLAN));
        child<QLineEdit>(dialog, "ipAddress")->setText(QStringLiteral("10.20.30.40"));
        child<QSpinBox>(dialog, "fdlStation")->setValue(3);
        // A negative value is used so that a field read or written as unsigned on the way through
        // the file would show.
        child<QSpinBox>(dialog, "srcSap")->setValue(-2);
        static_cast<QDialog *>(dialog)->accept();
    });
    withModal(ui().addButton, "vektusr::ConnectionDialog", [](QWidget *dialog) {
        auto *port = child<QComboBox>(dialog, "port");
        port->setCurrentIndex(port->findData(TMX_TAPI));
        // Without the modem checked, the modem button used below would stay disabled for this
        // channel.
        child<QCheckBox>(dialog, "useModem")->setChecked(true);
        child<QLineEdit>(dialog, "phoneNumber")->setText(QStringLiteral("+44 1632 960000"));
        static_cast<QDialog *>(dialog)->accept();
    });
    clickRow(1);
    withModal(ui().modemButton, "CModemDlg", [](QWidget *modal) {
        auto *dialog = static_cast<CModemDlg *>(modal);
        dialog->ui().clock->setCurrentText(QStringLiteral("ALWAYS"));
        dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
    });
    withModal(ui().commentButton, "CCommentDlg", [](QWidget *modal) {
        auto *dialog = static_cast<CCommentDlg *>(modal);
        dialog->ui().comment->setPlainText(QStringLiteral("dial-up station"));
        dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
    });
    // Renumbering comes after the modem options and the comment, so both have to move from channel
    // 1 to 40. No further click is needed in between, as channel 1 is still the selected one.
    withModal(ui().referenceButton, "CReferenceDlg", [](QWidget *modal) {
        auto *dialog = static_cast<CReferenceDlg *>(modal);
        typeInto(dialog->ui().number, QStringLiteral("40"));
        dialog->ui().buttons->button(QDialogButtonBox::Ok)->click();
    });
    clickOption(ui().singleReference);
    ui().saveButton->click();

    // The driver's cold-start reading of the same file.
    CTvxDrv driver;
    // Clearing must come before the context is set; afterwards it would wipe the pointer again.
    // The context itself belongs to the unique_ptr, and the driver merely points to it.
    std::memset(&driver, 0, sizeof driver);
    auto context = std::make_unique<kdx::DriverContext>();
    driver.context = context.get();
    // The number in the context, the number in the request and the file name KDXLMR02.INT have to
    // agree, or the driver would read another file than the one just saved.
    context->driverNumber = 2;
    ASSERT_TRUE(kdx::ReadInitFile(driver, kdxhost::makeRequest(KDX_COLD_START, &driver, 2)));
    EXPECT_EQ(driver.singleReferenceChar, 1);
    int defined = 0;
    // All channels are visited and not just 0 and 40, so a channel the driver finds but the window
    // never defined fails too.
    for (int n = 0; n < kdx::kChannelCount; ++n) {
        const kdx::ChannelRecord &read = context->channels[n];
        if (!read.defined) continue;
        ++defined;
        const cfg::ConfigChannel &edited = document().channel(n);
        ASSERT_TRUE(edited.defined()) << n;
        // The comparison walks the shared table of keys instead of naming fields, so a key added
        // to that table is covered without a change here. Text keys are compared as text, the
        // others as numbers; separators are skipped because they hold no value.
        for (const kdx::config::ChannelKey &key : kdx::config::configuratorKeys()) {
            if (key.kind == kdx::config::KeyKind::Text) {
                EXPECT_EQ(kdx::config::fieldText(read, key), kdx::config::fieldText(edited.record(), key)) << key.name;
            } else if (key.kind != kdx::config::KeyKind::Separator) {
                EXPECT_EQ(kdx::config::fieldNumber(read, key), kdx::config::fieldNumber(edited.record(), key))
                    << n << " " << key.name;
            }
        }
    }
    // The loop passes over channels the driver didn't define, so a channel lost on the way would
    // go unnoticed without this count.
    EXPECT_EQ(defined, 2);
    EXPECT_EQ(context->channels[40].setup.port, TMX_TAPI);
    // The clock entry ALWAYS, chosen in the modem dialog, arrives as 3.
    EXPECT_EQ(context->channels[40].modemClockSync, 3);
    EXPECT_STREQ(context->channels[40].comment, "dial-up station");
    EXPECT_EQ(context->channels[0].setup.ipAddress, 0x0A141E28u);
}
