// Dialogs that show something about the selected channel and change nothing: "Test connection"
// (157) and "More examples..." (156).
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "configurator/channel_view.h"
#include "configurator/communication_library.h"
#include "configurator/connection_test.h"
#include "tmx.h"

class QPushButton;
namespace Ui {
class CExamplesDlg;
class CTestConnectionDlg;
} // namespace Ui

// The result list ("Function", "Return") starts empty. "Run" tests the connection with a copy
// of the channel's settings through the library and lists every call; OK and Cancel only close.
class CTestConnectionDlg : public QDialog {
    Q_OBJECT
public:
    CTestConnectionDlg(const TmxChannelSetup &setup, const cfg::CommunicationLibrary &library,
                       QWidget *parent = nullptr);
    ~CTestConnectionDlg() override;
    Ui::CTestConnectionDlg &ui() const { return *m_ui; }
    QPushButton *runButton() const { return m_run; }
    // Runs the test and replaces the list's rows with its steps.
    void run();

private:
    std::unique_ptr<Ui::CTestConnectionDlg> m_ui;
    const TmxChannelSetup m_setup;
    const cfg::CommunicationLibrary &m_library;
    QPushButton *m_run = nullptr;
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
