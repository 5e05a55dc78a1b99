// CConfiguratorDlg: the configurator's only top-level window (102). Its initialisation finds
// the configuration file, loads the communication library and fills the controls; the
// program ends when it closes.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "configurator/communication_library.h"
#include "configurator/configuration_document.h"
#include "configurator/startup.h"

class QTreeWidgetItem;
namespace Ui {
class CConfiguratorDlg;
}

// Command ids the window answers to, whichever control or key they come from.
inline constexpr int kCommandAbout = 16;               // the About item
inline constexpr int kCommandAdvancedSettings = 32772; // Ctrl+Shift+A
inline constexpr int kMessageMoreExamples = 32868;     // the "More examples..." link (WM_APP + 100)

class CConfiguratorDlg : public QDialog, private cfg::StartupHost {
    Q_OBJECT
public:
    explicit CConfiguratorDlg(QWidget *parent = nullptr);
    ~CConfiguratorDlg() override;

    // Start-up: false when the program is to end without showing the window.
    bool initialize();

    // Routes a command as a menu item, an accelerator or a button would.
    void onCommand(int id);

    cfg::ConfigurationDocument &document() { return m_document; }
    cfg::CommunicationLibrary &library() { return m_library; }
    Ui::CConfiguratorDlg &ui() const { return *m_ui; }
    // The channel the last click (or renumbering) selected, -1 before any.
    int selectedChannel() const { return m_selectedChannel; }

public slots:
    // Exit, Escape, the close button: asks to save changes first.
    void reject() override;

protected:
    bool event(QEvent *event) override;

private:
    // cfg::StartupHost
    int message(const std::string &text, cfg::MessageIcon icon, cfg::MessageButtons buttons,
                int defaultAnswer) override;
    bool chooseLibraryDirectory(std::string &directory) override;

    void setUpControls();
    void setTitle();
    void takeControls();
    void showValues();
    void updateDirectoryControls();
    void updateExample();
    void fillList();
    void buildRow(QTreeWidgetItem *row, int number);
    void setChannelButtons(bool enabled, bool modem);
    QTreeWidgetItem *selectedRow() const;
    struct SelectedEntry {
        QTreeWidgetItem *row;
        int number;
    };
    // The selected row and its channel, when a row is selected and shows a channel of the table.
    std::optional<SelectedEntry> selectedEntry() const;
    void *nativeOwner() const;

    void onListClicked();
    void onAdd();
    void onModify();
    void onRemove();
    void onReference();
    void onModem();
    void onComment();
    void onAdvancedSettings();
    void onTestConnection();
    void onMoreExamples();
    void onOpen();
    // Each false when nothing was written (cancelled, or the write failed and was reported).
    bool onSave();
    bool onSaveAs();
    bool saveDocument();
    // Whether the document's changes may go: none, saved now (Yes), or given up (No).
    bool mayDiscardChanges();
    void onSettings();
    void onBrowse();
    void onAbout();

    std::unique_ptr<Ui::CConfiguratorDlg> m_ui;
    cfg::ConfigurationDocument m_document;
    cfg::CommunicationLibrary m_library;
    std::unique_ptr<cfg::ConfiguratorSettings> m_settings;
    std::string m_startDirectory;
    std::string m_libraryDirectory;
    int m_selectedChannel = -1;
};
