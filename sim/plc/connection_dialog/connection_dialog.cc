/*
 * Builds a Qt dialog that edits one channel setup block, and runs it modally for a caller that
 * holds only a raw window handle. Small helpers turn each field into a control that can also show
 * values outside the usual range or list, and turn texts and addresses back into their stored
 * form. The constructor copies the block and fills the controls from it; changing the port
 * afterwards only enables or disables groups and alters no values. On OK the address is checked
 * first, then the controls are written over the kept copy, and only that result reaches the
 * caller's block.
 */
#include "sim/plc/connection_dialog/connection_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace vektusr {
namespace {

// Pairs the text shown in a drop-down with the code stored in the setup block. names() keeps the
// code as item data, so the order of a table affects only the display.
struct Named {
    const char *name;
    int code;
};

// A port added here also needs its place in serialPort, networkPort and modemPort, which decide
// the enabled groups, and must fit the known-port comparison in editedSetup.
constexpr Named kPorts[] = {
    {"Serial line (TMX_COM)", TMX_COM},
    {"TAPI modem (TMX_TAPI)", TMX_TAPI},
    {"RAS + TCP/IP modem (TMX_RAS)", TMX_RAS},
    {"PC/104 dual-port RAM (TMX_PC104)", TMX_PC104},
    {"DOVO TCP/IP (TMX_DOVO)", TMX_DOVO},
    {"TCP/IP socket (TMX_SOCKET)", TMX_SOCKET},
    {"Olan over USB (TMX_OLAN_USB)", TMX_OLAN_USB},
    {"Profi-Olan (TMX_PROFI_OLAN)", TMX_PROFI_OLAN},
};
constexpr Named kProtocols[] = {{"TMX_R410", 0}, {"TMX_OLAN", 1}};
constexpr Named kOlanModes[] = {{"TMX_PARITY", 0}, {"TMX_BREAK", 1}, {"TMX_DATA", 2}};
// These codes are 1, 2 and 4, so a block holding 3 matches no row; names() then shows it as "(3)"
// and it is written back unchanged.
constexpr Named kModesToTry[] = {{"TMX_MODEDATA", 1}, {"TMX_MODEBREAK", 2}, {"TMX_MODEPARITY", 4}};
// Suggestions only: the baud rate box is editable and takes other positive whole numbers too.
constexpr int kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kTextLength = 63; // the block's texts are 64 bytes with their terminator

// A spin box whose range also holds the value it shows, so that an unusual value survives.
QSpinBox *spin(QWidget *parent, const char *name, int minimum, int maximum, long long value) {
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // QSpinBox works in int, so the wider parameter is clamped before the cast; a large unsigned
    // field value would otherwise turn negative.
    const int shown = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    // The range must be widened before setValue, which clamps to it. With limits 0 to 100 and a
    // stored 250 the range becomes 0 to 250; without this the box would show 100 and editedSetup
    // would write 100 back.
    box->setRange(std::min(minimum, shown), std::max(maximum, shown));
    box->setValue(shown);
    return box;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text, bool on) {
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(on);
    return box;
}

// strnlen stops at the end of the array, so a field filled to its last byte without a terminator
// is not read beyond its 64 bytes. Latin-1 maps each byte to one character.
QString fieldText(const char (&field)[64]) {
    return QString::fromLatin1(field, static_cast<int>(strnlen(field, sizeof field)));
}

// The length limit counts characters, which equals bytes here because storeText writes Latin-1,
// one byte per character.
QLineEdit *edit(QWidget *parent, const char *name, const char (&field)[64]) {
    auto *line = new QLineEdit(fieldText(field), parent);
    line->setObjectName(QLatin1String(name));
    line->setMaxLength(kTextLength);
    return line;
}

// Clears the whole field before copying, so nothing of a longer earlier text remains behind a
// shorter one. At most 63 bytes are copied, which leaves the last byte zero as terminator: "abc"
// gives three bytes followed by 61 zeros.
void storeText(char (&field)[64], const QString &text) {
    const QByteArray bytes = text.left(kTextLength).toLatin1();
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), sizeof field - 1));
}

// A drop-down of value names; a code without a name is kept as an entry of its own.
template <std::size_t N>
QComboBox *names(QWidget *parent, const char *name, const Named (&table)[N], int code) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const Named &entry : table) box->addItem(QLatin1String(entry.name), entry.code);
    // findData searches the stored codes, not the texts. For a protocol code of 5, with only 0 and
    // 1 in the table, it returns -1; the entry "(5)" is then appended at index 2 and selected, so
    // the code survives an OK.
    int index = box->findData(code);
    if (index < 0) {
        box->addItem(QStringLiteral("(%1)").arg(code), code);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    return box;
}

QString dotted(std::uint32_t address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

std::optional<std::uint32_t> parseDotted(const QString &text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    std::uint32_t address = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        // The field's validator limits only the number of digits, so a part such as 999 gets this
        // far and is refused here.
        if (!ok || value > 255 || part.isEmpty()) return std::nullopt;
        // Each part moves the earlier ones up by eight bits: 10, 0, 0, 1 runs through 0x0A,
        // 0x0A00, 0x0A0000 and ends at 0x0A000001.
        address = (address << 8) | value;
    }
    return address;
}

// These three predicates overlap on purpose of the links they describe: TMX_COM and TMX_TAPI are
// both serial and modem ports, TMX_RAS is both network and modem. TMX_PC104 and codes without a
// name match none, which disables all four switchable groups.
bool serialPort(int port) { return port == TMX_COM || port == TMX_TAPI || port == TMX_OLAN_USB; }
bool networkPort(int port) {
    return port == TMX_RAS || port == TMX_DOVO || port == TMX_SOCKET || port == TMX_PROFI_OLAN;
}
bool modemPort(int port) { return port == TMX_COM || port == TMX_TAPI || port == TMX_RAS; }

} // namespace

// Keeps a copy of the block in m_setup as the base for editedSetup(). Widgets are created with a
// parent and so are deleted with the dialog; the member pointers do not own them.
ConnectionDialog::ConnectionDialog(const TmxChannelSetup &setup, QWidget *parent) : QDialog(parent), m_setup(setup) {
    setWindowTitle(QStringLiteral("TMX connection settings"));
    setObjectName(QStringLiteral("TmxConnectionDialog"));
    auto *layout = new QVBoxLayout(this);

    auto *linkRow = new QHBoxLayout;
    linkRow->addWidget(new QLabel(QStringLiteral("Connection over:"), this));
    m_port = names(this, "port", kPorts, setup.port);
    linkRow->addWidget(m_port, 1);
    layout->addLayout(linkRow);

    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);

    left->addWidget(makeStationGroup(setup));
    left->addWidget(makeSerialGroup(setup));
    left->addStretch(1);
    right->addWidget(makeNetworkGroup(setup));
    right->addWidget(makeProfibusGroup(setup));
    right->addWidget(makeModemGroup(setup));
    right->addStretch(1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to the overridden accept(), so an invalid address can keep the dialog open; Cancel
    // bypasses that check.
    connect(buttons, &QDialogButtonBox::accepted, this, &ConnectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConnectionDialog::reject);
    layout->addWidget(buttons);

    // Connected only now because portChanged() uses groups that the make functions have just
    // created. The initial selection was made before the connection and sent no call, so the
    // explicit call below sets the first enabled state.
    connect(m_port, &QComboBox::currentIndexChanged, this, [this]() { portChanged(); });
    portChanged();
}

// This group has no member pointer because portChanged() never switches it: its fields stay
// editable for every port.
QGroupBox *ConnectionDialog::makeStationGroup(const TmxChannelSetup &setup) {
    auto *station = new QGroupBox(QStringLiteral("Controller"), this);
    auto *stationForm = new QFormLayout(station);
    m_olanStation = spin(station, "olanStation", 0, 65535, setup.olanStation);
    m_cpu = spin(station, "cpu", 0, 255, setup.cpu);
    m_autoStation =
        check(station, "autoStation", QStringLiteral("Find the station automatically"), setup.autoStation != 0);
    m_retry = spin(station, "retry", 0, 100, setup.retry);
    m_timeout = spin(station, "timeout", 0, 600000, setup.timeout);
    m_timeout->setSuffix(QStringLiteral(" ms"));
    m_channelName = edit(station, "channelName", setup.channel);
    m_section = edit(station, "section", setup.section);
    stationForm->addRow(QStringLiteral("Olan station:"), m_olanStation);
    stationForm->addRow(QStringLiteral("CPU:"), m_cpu);
    stationForm->addRow(QString(), m_autoStation);
    stationForm->addRow(QStringLiteral("Retries:"), m_retry);
    stationForm->addRow(QStringLiteral("Time-out:"), m_timeout);
    stationForm->addRow(QStringLiteral("Channel name:"), m_channelName);
    stationForm->addRow(QStringLiteral("Section:"), m_section);
    return station;
}

QGroupBox *ConnectionDialog::makeSerialGroup(const TmxChannelSetup &setup) {
    m_serial = new QGroupBox(QStringLiteral("Serial line"), this);
    auto *serialForm = new QFormLayout(m_serial);
    m_device = spin(m_serial, "device", 0, 256, setup.device);
    m_baudRate = new QComboBox(m_serial);
    m_baudRate->setObjectName(QStringLiteral("baudRate"));
    m_baudRate->setEditable(true);
    // The validator still lets the text be empty while typing, so editedSetup() checks the
    // conversion again.
    m_baudRate->setValidator(new QIntValidator(1, INT_MAX, m_baudRate));
    for (const int rate : kBaudRates) m_baudRate->addItem(QString::number(rate));
    // In an editable box this sets the text itself, so a stored rate that is not in the list is
    // shown as well.
    m_baudRate->setCurrentText(QString::number(setup.baudRate));
    m_protocol = names(m_serial, "protocol", kProtocols, setup.protocol);
    m_olanMode = names(m_serial, "olanMode", kOlanModes, setup.olanMode);
    m_modeToTry = names(m_serial, "modeToTry", kModesToTry, setup.modeToTry);
    m_pguMode = check(m_serial, "pguMode", QStringLiteral("PGU mode (programming unit port)"), setup.pguMode != 0);
    m_breakLen = spin(m_serial, "breakLen", 0, 1000, setup.breakLen);
    m_uartFifoLen = spin(m_serial, "uartFifoLen", 0, 256, setup.uartFifoLen);
    m_tsDelay = spin(m_serial, "tsDelay", 0, 100000, setup.tsDelay);
    m_tnDelay = spin(m_serial, "tnDelay", 0, 100000, setup.tnDelay);
    m_dontClose = check(m_serial, "dontClose", QStringLiteral("Keep the port open"), setup.dontClose != 0);
    serialForm->addRow(QStringLiteral("COM port:"), m_device);
    serialForm->addRow(QStringLiteral("Baud rate:"), m_baudRate);
    serialForm->addRow(QStringLiteral("Protocol:"), m_protocol);
    serialForm->addRow(QStringLiteral("Olan mode:"), m_olanMode);
    serialForm->addRow(QStringLiteral("Mode to try:"), m_modeToTry);
    serialForm->addRow(QString(), m_pguMode);
    serialForm->addRow(QStringLiteral("Break length:"), m_breakLen);
    serialForm->addRow(QStringLiteral("UART FIFO length:"), m_uartFifoLen);
    serialForm->addRow(QStringLiteral("Ts delay:"), m_tsDelay);
    serialForm->addRow(QStringLiteral("Tn delay:"), m_tnDelay);
    serialForm->addRow(QString(), m_dontClose);
    return m_serial;
}

QGroupBox *ConnectionDialog::makeNetworkGroup(const TmxChannelSetup &setup) {
    m_network = new QGroupBox(QStringLiteral("TCP/IP"), this);
    auto *networkForm = new QFormLayout(m_network);
    m_ipAddress = new QLineEdit(dotted(setup.ipAddress), m_network);
    m_ipAddress->setObjectName(QStringLiteral("ipAddress"));
    // Accepts partial input such as "192.168." so that an address can be typed step by step. It
    // therefore also lets "300.1" through; completeness and the limit of 255 are left to
    // parseDotted.
    m_ipAddress->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,3}(\\.\\d{0,3}){0,3}$")), m_ipAddress));
    m_tcpPort = spin(m_network, "tcpPort", 0, 65535, setup.tcpPort);
    m_dovo = check(m_network, "dovo", QStringLiteral("DOVO protocol"), setup.dovo != 0);
    networkForm->addRow(QStringLiteral("IP address:"), m_ipAddress);
    networkForm->addRow(QStringLiteral("TCP port:"), m_tcpPort);
    networkForm->addRow(QString(), m_dovo);
    return m_network;
}

QGroupBox *ConnectionDialog::makeProfibusGroup(const TmxChannelSetup &setup) {
    m_profibus = new QGroupBox(QStringLiteral("Profi-Olan"), this);
    auto *profibusForm = new QFormLayout(m_profibus);
    m_fdlStation = spin(m_profibus, "fdlStation", 0, 65535, setup.fdlStation);
    // The SAP fields are signed 16-bit values and the boxes cover that whole range, so the casts
    // in editedSetup() lose nothing.
    m_srcSap = spin(m_profibus, "srcSap", -32768, 32767, setup.srcSap);
    m_dstSap = spin(m_profibus, "dstSap", -32768, 32767, setup.dstSap);
    m_bDstSap = spin(m_profibus, "bDstSap", -32768, 32767, setup.bDstSap);
    profibusForm->addRow(QStringLiteral("FDL station:"), m_fdlStation);
    profibusForm->addRow(QStringLiteral("Source SAP:"), m_srcSap);
    profibusForm->addRow(QStringLiteral("Destination SAP:"), m_dstSap);
    profibusForm->addRow(QStringLiteral("Broadcast SAP:"), m_bDstSap);
    return m_profibus;
}

QGroupBox *ConnectionDialog::makeModemGroup(const TmxChannelSetup &setup) {
    m_modem = new QGroupBox(QStringLiteral("Modem"), this);
    auto *modemForm = new QFormLayout(m_modem);
    // The box shows the stored flag even for a port that cannot dial; editedSetup() decides
    // whether it counts.
    m_useModem = check(m_modem, "useModem", QStringLiteral("Connect through a modem"), setup.useModem != 0);
    m_deviceName = edit(m_modem, "deviceName", setup.deviceName);
    m_phoneNumber = edit(m_modem, "phoneNumber", setup.phoneNumber);
    m_countryCode = spin(m_modem, "countryCode", 0, 9999, setup.countryCode);
    m_areaCode = spin(m_modem, "areaCode", 0, 99999, setup.areaCode);
    m_location = edit(m_modem, "location", setup.location);
    m_useDialing = check(m_modem, "useDialing", QStringLiteral("Use the dialing rules"), setup.useDialing != 0);
    m_dialRetry = spin(m_modem, "dialRetry", 0, 100, setup.dialRetry);
    m_autoAnswer = check(m_modem, "autoAnswer", QStringLiteral("Answer incoming calls"), setup.autoAnswer != 0);
    modemForm->addRow(QString(), m_useModem);
    modemForm->addRow(QStringLiteral("Modem device:"), m_deviceName);
    modemForm->addRow(QStringLiteral("Phone number:"), m_phoneNumber);
    modemForm->addRow(QStringLiteral("Country code:"), m_countryCode);
    modemForm->addRow(QStringLiteral("Area code:"), m_areaCode);
    modemForm->addRow(QStringLiteral("Location:"), m_location);
    modemForm->addRow(QString(), m_useDialing);
    modemForm->addRow(QStringLiteral("Dial retries:"), m_dialRetry);
    modemForm->addRow(QString(), m_autoAnswer);
    return m_modem;
}

// Reads the code from the item data rather than the index, so the extra entry for an unnamed port
// gives its original code.
int ConnectionDialog::port() const { return m_port->currentData().toInt(); }

// Disabling a group disables its controls but keeps their contents, so switching the port back and
// forth loses no input. TMX_PROFI_OLAN enables both the TCP/IP and the Profi-Olan group, and the
// DOVO box is usable only for TMX_DOVO although its group serves other network ports too.
void ConnectionDialog::portChanged() {
    const int current = port();
    m_serial->setEnabled(serialPort(current));
    m_network->setEnabled(networkPort(current));
    m_profibus->setEnabled(current == TMX_PROFI_OLAN);
    m_modem->setEnabled(modemPort(current));
    m_dovo->setEnabled(current == TMX_DOVO);
}

void ConnectionDialog::accept() {
    // The address matters only while the TCP/IP group is enabled; for a serial port, an unfinished
    // address must not block OK.
    if (m_network->isEnabled() && !parseDotted(m_ipAddress->text())) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Please enter the IP address as four numbers from 0 to 255 separated by dots."));
        m_ipAddress->setFocus();
        // Returning without calling the base class keeps the dialog open with the focus on the
        // address.
        return;
    }
    QDialog::accept();
}

TmxChannelSetup ConnectionDialog::editedSetup() const {
    // Starts from the original block so that anything without a control passes through unchanged.
    // The controls of disabled groups are read as well.
    TmxChannelSetup setup = m_setup;
    setup.port = static_cast<std::uint16_t>(port());
    setup.olanStation = static_cast<std::uint16_t>(m_olanStation->value());
    setup.cpu = m_cpu->value();
    setup.autoStation = m_autoStation->isChecked() ? 1 : 0;
    setup.retry = m_retry->value();
    setup.timeout = m_timeout->value();
    storeText(setup.channel, m_channelName->text());
    storeText(setup.section, m_section->text());

    setup.device = static_cast<std::int16_t>(m_device->value());
    bool baudOk = false;
    const int baud = m_baudRate->currentText().toInt(&baudOk);
    // An empty or unreadable rate keeps the one the block came with.
    if (baudOk) setup.baudRate = baud;
    setup.protocol = m_protocol->currentData().toInt();
    setup.olanMode = m_olanMode->currentData().toInt();
    setup.modeToTry = m_modeToTry->currentData().toInt();
    setup.pguMode = m_pguMode->isChecked() ? 1 : 0;
    setup.breakLen = m_breakLen->value();
    setup.uartFifoLen = m_uartFifoLen->value();
    setup.tsDelay = m_tsDelay->value();
    setup.tnDelay = m_tnDelay->value();
    setup.dontClose = m_dontClose->isChecked() ? 1 : 0;

    // accept() skips the address check when the group is disabled, so the text may be incomplete
    // here; the original address then stays.
    if (const auto address = parseDotted(m_ipAddress->text())) setup.ipAddress = *address;
    setup.tcpPort = static_cast<std::uint16_t>(m_tcpPort->value());
    setup.dovo = m_dovo->isChecked() ? 1 : 0;

    setup.fdlStation = static_cast<std::uint16_t>(m_fdlStation->value());
    setup.srcSap = static_cast<std::int16_t>(m_srcSap->value());
    setup.dstSap = static_cast<std::int16_t>(m_dstSap->value());
    setup.bDstSap = static_cast<std::int16_t>(m_bDstSap->value());

    // A known link that cannot dial is no modem channel, whatever the box said before.
    const bool knownPort = setup.port <= TMX_PROFI_OLAN;
    // For example, TMX_SOCKET stores 0 even with the box ticked. Ports that can dial, and codes
    // above TMX_PROFI_OLAN about which nothing is known, store what the box says.
    setup.useModem = (knownPort && !modemPort(setup.port)) ? 0 : m_useModem->isChecked() ? 1 : 0;
    storeText(setup.deviceName, m_deviceName->text());
    storeText(setup.phoneNumber, m_phoneNumber->text());
    setup.countryCode = m_countryCode->value();
    setup.areaCode = m_areaCode->value();
    storeText(setup.location, m_location->text());
    setup.useDialing = m_useDialing->isChecked() ? 1 : 0;
    setup.dialRetry = m_dialRetry->value();
    setup.autoAnswer = m_autoAnswer->isChecked() ? 1 : 0;
    return setup;
}

namespace {

// Whether this process can show a window when it has no application object yet: the toolkit
// ends the process when it finds no display, so a caller without one gets a refusal instead.
bool displayAvailable() {
    // One variable with any content is enough; whether the display it names can be opened is not
    // tested.
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(variable)) return true;
    }
    return false;
}

} // namespace

// Blocks until the dialog closes. Each return of 0 leaves the caller's block untouched, since the
// dialog edits its own copy and the block is assigned only after OK.
int runConnectionDialog(void *parentWindow, TmxChannelSetup *setup) {
    if (setup == nullptr) return 0;
    // A caller without an application object of its own gets one for the dialog's lifetime;
    // one with a non-widget application object cannot show widgets at all.
    std::unique_ptr<QApplication> ownApplication;
    if (QCoreApplication::instance() == nullptr) {
        if (!displayAvailable()) return 0;
        // QApplication keeps references to argc and argv, so they must outlive it; static storage
        // ensures that. The name is a writable array because argv takes non-const characters.
        static int argc = 1;
        static char name[] = "VektUsr";
        static char *argv[] = {name, nullptr};
        ownApplication = std::make_unique<QApplication>(argc, argv);
    } else if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        return 0;
    }
    QWidget *owner = nullptr;
    if (parentWindow != nullptr) owner = QWidget::find(static_cast<WId>(reinterpret_cast<quintptr>(parentWindow)));
    // The dialog is declared after ownApplication and is therefore destroyed before it. The order
    // matters, because widgets must not outlive the application object.
    ConnectionDialog dialog(*setup, owner);
    if (dialog.exec() != QDialog::Accepted) return 0;
    *setup = dialog.editedSetup();
    return 1;
}

} // namespace vektusr
