// The communication library's connection dialog (what VektUsr.Dll's TmxConnectionDialog
// shows): edits the keyed fields of one channel setup block, those that matter for the chosen
// port enabled, and leaves every other byte of the block as it came. It lives in the module
// VektUsrDialog.Dll, so that a process loading VektUsr.Dll loads the toolkit only when it
// opens the dialog.
#pragma once

#include <QDialog>

#include "tmx.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

namespace vektusr {

class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectionDialog(const TmxChannelSetup &setup, QWidget *parent = nullptr);

    // The block as it was given, with the controls' values in its keyed fields.
    TmxChannelSetup editedSetup() const;

    // The groups (tests check which are enabled for a port).
    QGroupBox *serialGroup() const { return m_serial; }
    QGroupBox *networkGroup() const { return m_network; }
    QGroupBox *profibusGroup() const { return m_profibus; }
    QGroupBox *modemGroup() const { return m_modem; }

    void accept() override;

private:
    // The groups of controls, each filled from the setup; the constructor lays them out.
    QGroupBox *makeStationGroup(const TmxChannelSetup &setup);
    QGroupBox *makeSerialGroup(const TmxChannelSetup &setup);
    QGroupBox *makeNetworkGroup(const TmxChannelSetup &setup);
    QGroupBox *makeProfibusGroup(const TmxChannelSetup &setup);
    QGroupBox *makeModemGroup(const TmxChannelSetup &setup);
    void portChanged();
    int port() const;

    TmxChannelSetup m_setup;
    QComboBox *m_port = nullptr;
    QGroupBox *m_serial = nullptr;
    QGroupBox *m_network = nullptr;
    QGroupBox *m_profibus = nullptr;
    QGroupBox *m_modem = nullptr;
    // Station
    QSpinBox *m_olanStation = nullptr;
    QSpinBox *m_cpu = nullptr;
    QCheckBox *m_autoStation = nullptr;
    QSpinBox *m_retry = nullptr;
    QSpinBox *m_timeout = nullptr;
    QLineEdit *m_channelName = nullptr;
    QLineEdit *m_section = nullptr;
    // Serial line
    QSpinBox *m_device = nullptr;
    QComboBox *m_baudRate = nullptr;
    QComboBox *m_protocol = nullptr;
    QComboBox *m_olanMode = nullptr;
    QComboBox *m_modeToTry = nullptr;
    QCheckBox *m_pguMode = nullptr;
    QSpinBox *m_breakLen = nullptr;
    QSpinBox *m_uartFifoLen = nullptr;
    QSpinBox *m_tsDelay = nullptr;
    QSpinBox *m_tnDelay = nullptr;
    QCheckBox *m_dontClose = nullptr;
    // TCP/IP
    QLineEdit *m_ipAddress = nullptr;
    QSpinBox *m_tcpPort = nullptr;
    QCheckBox *m_dovo = nullptr;
    // Profibus
    QSpinBox *m_fdlStation = nullptr;
    QSpinBox *m_srcSap = nullptr;
    QSpinBox *m_dstSap = nullptr;
    QSpinBox *m_bDstSap = nullptr;
    // Modem
    QCheckBox *m_useModem = nullptr;
    QLineEdit *m_deviceName = nullptr;
    QLineEdit *m_phoneNumber = nullptr;
    QSpinBox *m_countryCode = nullptr;
    QSpinBox *m_areaCode = nullptr;
    QLineEdit *m_location = nullptr;
    QCheckBox *m_useDialing = nullptr;
    QSpinBox *m_dialRetry = nullptr;
    QCheckBox *m_autoAnswer = nullptr;
};

// Runs the dialog for a setup block: 1 when the user confirmed (the block then holds the new
// settings), 0 otherwise. The owner is a native window id (WId) of this process, as a window
// handle is on Windows; null or an unknown id gives a dialog without owner. A process without an
// application object gets one for the dialog; without a display, or with a non-widget
// application object, the answer is 0 at once.
int runConnectionDialog(void *parentWindow, TmxChannelSetup *setup);

} // namespace vektusr
