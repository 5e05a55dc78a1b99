// The stand-in library's connection dialog: which fields a port shows, what OK writes back,
// and the C entry.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <cstring>
#include <gtest/gtest.h>

#include "tests/support/qt_environment.h"
#include "sim/plc/connection_dialog/connection_dialog.h"

namespace {

TmxChannelSetup sampleSetup() {
    TmxChannelSetup setup;
    // Tests below compare whole blocks with memcmp, so the block starts from known bytes, not just
    // known fields.
    std::memset(&setup, 0, sizeof setup);
    setup.port = TMX_COM;
    setup.device = 2;
    setup.baudRate = 19200;
    setup.protocol = 1;
    setup.olanMode = 2;
    setup.modeToTry = 1;
    setup.olanStation = 4;
    setup.tcpPort = 5050;
    // These five fields each get a different value, so one that is lost or swapped on the way
    // through the dialog shows up.
    setup.openFlag = 0x11;
    setup.connected = 0x22;
    setup.channelType = 0x33;
    setup.reserved420 = 0x44;
    setup.reserved430 = 0x55;
    // The bytes count up from 1, so a shifted or partly copied array differs from the original.
    for (std::size_t i = 0; i < sizeof setup.libraryOwned; ++i)
        setup.libraryOwned[i] = static_cast<std::uint8_t>(i + 1);
    std::strcpy(setup.channel, "Olan");
    return setup;
}

template <typename T>
T *control(QWidget *dialog, const char *name) {
    // findChild matches both the type and the object name, so a control that changes either one is
    // reported here by name.
    T *found = dialog->findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void selectPort(QWidget *dialog, int port) {
    auto *box = control<QComboBox>(dialog, "port");
    // The entry is chosen by the port number stored with it, not by its place in the list. For a
    // port the box does not offer, findData gives -1, which clears the selection.
    box->setCurrentIndex(box->findData(port));
}

} // namespace

TEST(ConnectionDialog, ThePortDecidesWhichGroupsAreOpen) {
    const struct {
        int port;
        bool serial, network, profibus, modem;
    } cases[] = {
        {TMX_COM, true, false, false, true},       {TMX_TAPI, true, false, false, true},
        {TMX_RAS, false, true, false, true},       {TMX_PC104, false, false, false, false},
        {TMX_DOVO, false, true, false, false},     {TMX_SOCKET, false, true, false, false},
        {TMX_OLAN_USB, true, false, false, false}, {TMX_PROFI_OLAN, false, true, true, false},
    };
    // One dialog serves all rows, so each port change has to close the groups of the previous port
    // as well as open its own.
    vektusr::ConnectionDialog dialog(sampleSetup());
    for (const auto &entry : cases) {
        selectPort(&dialog, entry.port);
        EXPECT_EQ(dialog.serialGroup()->isEnabled(), entry.serial) << entry.port;
        EXPECT_EQ(dialog.networkGroup()->isEnabled(), entry.network) << entry.port;
        EXPECT_EQ(dialog.profibusGroup()->isEnabled(), entry.profibus) << entry.port;
        EXPECT_EQ(dialog.modemGroup()->isEnabled(), entry.modem) << entry.port;
    }
    // This port opens two groups at once, network and profibus, and the picture is taken in that
    // state.
    selectPort(&dialog, TMX_PROFI_OLAN);
    dialog.show();
    qttest::screenshot(&dialog, QStringLiteral("connection_dialog"));
}

TEST(ConnectionDialog, OkWritesTheKeyedFieldsAndKeepsEveryOtherByte) {
    const TmxChannelSetup before = sampleSetup();
    vektusr::ConnectionDialog dialog(before);
    selectPort(&dialog, TMX_SOCKET);
    // The first part of the address ends up in the top byte: 10 becomes 0x0A at the front of the
    // number checked below.
    control<QLineEdit>(&dialog, "ipAddress")->setText(QStringLiteral("10.1.2.3"));
    control<QSpinBox>(&dialog, "tcpPort")->setValue(6000);
    // This is the largest value sixteen bits hold, so a narrower limit on the spin box would show.
    control<QSpinBox>(&dialog, "olanStation")->setValue(65535);
    // Seventy digits are more than the field takes. 63 must come back with a closing zero, which
    // the std::string built from the field below relies on.
    control<QLineEdit>(&dialog, "phoneNumber")->setText(QString(70, QLatin1Char('9')));
    const TmxChannelSetup after = dialog.editedSetup();
    EXPECT_EQ(after.port, TMX_SOCKET);
    EXPECT_EQ(after.ipAddress, 0x0A010203u);
    EXPECT_EQ(after.tcpPort, 6000);
    EXPECT_EQ(after.olanStation, 65535);
    EXPECT_EQ(std::string(after.phoneNumber), std::string(63, '9'));
    // Device and baud rate were not touched in the dialog and must come back as they went in.
    EXPECT_EQ(after.device, 2);
    EXPECT_EQ(after.baudRate, 19200);
    EXPECT_EQ(after.openFlag, before.openFlag);
    EXPECT_EQ(after.connected, before.connected);
    EXPECT_EQ(after.channelType, before.channelType);
    EXPECT_EQ(after.reserved420, before.reserved420);
    EXPECT_EQ(after.reserved430, before.reserved430);
    EXPECT_EQ(std::memcmp(after.libraryOwned, before.libraryOwned, sizeof before.libraryOwned), 0);
}

TEST(ConnectionDialog, ValuesWithoutAControlOfTheirOwnSurviveOk) {
    TmxChannelSetup before = sampleSetup();
    // From here on the block gets values for which the dialog has no entry. Merely opening it and
    // reading it back must not round them to the nearest choice or replace them with a default.
    before.port = 9;
    before.olanMode = 7;
    before.baudRate = 12345;
    before.device = 300;
    before.useModem = 1;
    vektusr::ConnectionDialog dialog(before);
    const TmxChannelSetup after = dialog.editedSetup();
    // The whole block is compared, so a change in a field not named above also fails.
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
}

TEST(ConnectionDialog, ALinkThatCannotDialIsNoModemChannel) {
    TmxChannelSetup before = sampleSetup();
    before.port = TMX_TAPI;
    before.useModem = 1;
    vektusr::ConnectionDialog dialog(before);
    // TAPI is one of the ports that open the modem group, so the flag survives until the port
    // changes.
    EXPECT_EQ(dialog.editedSetup().useModem, 1);
    selectPort(&dialog, TMX_SOCKET);
    EXPECT_EQ(dialog.editedSetup().useModem, 0);
}

TEST(ConnectionDialog, AnIpAddressThatIsNoAddressIsRefusedOnOk) {
    vektusr::ConnectionDialog dialog(sampleSetup());
    selectPort(&dialog, TMX_SOCKET);
    // This has only three parts, and 300 does not fit into one byte.
    control<QLineEdit>(&dialog, "ipAddress")->setText(QStringLiteral("10.1.300"));
    dialog.show();
    QString warning;
    // The handler has to be in place before accept() is called: the warning is modal, and accept()
    // gets no further until the box is closed.
    auto done = qttest::whenModal("QMessageBox", [&](QWidget *box) {
        warning = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->accept();
    });
    dialog.accept();
    EXPECT_TRUE(qttest::waitFor([&] { return *done; }));
    // A refused OK leaves the dialog open, and its result is still the value it had before any OK.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), static_cast<int>(QDialog::Rejected));
    EXPECT_FALSE(warning.isEmpty());
}

TEST(ConnectionDialogEntry, ReturnsOneOnOkAndLeavesTheBlockOnCancel) {
    // Without a setup block there is nothing to edit, and the answer is the same 0 as for a
    // cancel.
    EXPECT_EQ(TmxConnectionDialog(nullptr, nullptr), 0);

    QWidget owner;
    owner.show();
    TmxChannelSetup setup = sampleSetup();
    QWidget *parentSeen = nullptr;
    // The entry blocks while its dialog is open, so the edit and the OK are arranged beforehand
    // and run from inside that call.
    auto done = qttest::whenModal("vektusr::ConnectionDialog", [&](QWidget *dialog) {
        parentSeen = dialog->parentWidget();
        control<QSpinBox>(dialog, "olanStation")->setValue(17);
        static_cast<QDialog *>(dialog)->accept();
    });
    // The C entry takes the owner as a native window handle in a void pointer. The parent seen by
    // the handler shows that the entry found the widget behind it again.
    EXPECT_EQ(TmxConnectionDialog(reinterpret_cast<void *>(static_cast<quintptr>(owner.winId())), &setup), 1);
    EXPECT_TRUE(*done);
    EXPECT_EQ(parentSeen, &owner);
    EXPECT_EQ(setup.olanStation, 17);

    // The copy is taken after the first OK, so it holds station 17. The cancelled edit to 99 must
    // leave exactly that.
    const TmxChannelSetup before = setup;
    done = qttest::whenModal("vektusr::ConnectionDialog", [&](QWidget *dialog) {
        control<QSpinBox>(dialog, "olanStation")->setValue(99);
        static_cast<QDialog *>(dialog)->reject();
    });
    EXPECT_EQ(TmxConnectionDialog(nullptr, &setup), 0);
    EXPECT_TRUE(*done);
    EXPECT_EQ(std::memcmp(&setup, &before, sizeof setup), 0);
}
