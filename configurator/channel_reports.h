// Dialogs that show something about the selected channel and change nothing: "Test connection"
// (157) and "More examples..." (156).
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

#include "configurator/channel_view.h"
#include "configurator/communication_library.h"
#include "configurator/connection_test.h"
#include "configurator/connection_test_run.h"
#include "tmx.h"

class QPushButton;
class QTimer;
namespace Ui {
class CExamplesDlg;
class CTestConnectionDlg;
} // namespace Ui

// The result list ("Function", "Return") starts empty. "Run" tests the connection with a copy
// of the channel's settings through the library, off the window's thread: each call's row
// appears as the call returns, "Stop" ends the test after the call in progress. OK and Cancel
// only close; while a test runs they stop it and close once its call has returned.
class CTestConnectionDlg : public QDialog {
    Q_OBJECT
public:
    CTestConnectionDlg(const TmxChannelSetup &setup, const cfg::CommunicationLibrary &library,
                       QWidget *parent = nullptr);
    ~CTestConnectionDlg() override;
    Ui::CTestConnectionDlg &ui() const { return *m_ui; }
    QPushButton *runButton() const;
    QPushButton *stopButton() const;
    bool running() const { return m_test != nullptr; }
    // Starts the test; the list is emptied and fills in as the calls return.
    void run();
    void stop();
    void done(int result) override;

private:
    void collect();
    void showState();

    std::unique_ptr<Ui::CTestConnectionDlg> m_ui;
    const TmxChannelSetup m_setup;
    const cfg::CommunicationLibrary &m_library;
    std::unique_ptr<cfg::ConnectionTestRun> m_test;
    QTimer *m_poll = nullptr;
    std::optional<int> m_closeWith; // OK or Cancel pressed while the test ran
};

// The example addresses ("Veriable", "Address"), one row each; closed with OK.
class CExamplesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExamplesDlg(const std::vector<cfg::AddressExample> &examples, QWidget *parent = nullptr);
    ~CExamplesDlg() override;
    Ui::CExamplesDlg &ui() const { return *m_ui; }

private:
    std::unique_ptr<Ui::CExamplesDlg> m_ui;
};
