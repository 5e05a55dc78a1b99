// The error policy's dialogs: "Advanced settings..." (150), reached only by Ctrl+Shift+A, with
// the switch of the policy, and "Communication status errors handle..." (153), which sets the
// error class of every status code of the table.
#pragma once

#include <QDialog>
#include <memory>

#include "configurator/configuration_document.h"

namespace Ui {
class CAdvancedSettingsDlg;
class CStatusErrorsDlg;
} // namespace Ui

// The switch as the check box shows it; "Change..." opens the status dialog over `table`,
// whose OK changes the table at once (Cancel here does not take that back).
class CAdvancedSettingsDlg : public QDialog {
    Q_OBJECT
public:
    CAdvancedSettingsDlg(bool errorHandling, cfg::ErrorTable &table, QWidget *parent = nullptr);
    ~CAdvancedSettingsDlg() override;
    // The check box after OK.
    bool errorHandling() const;
    Ui::CAdvancedSettingsDlg &ui() const { return *m_ui; }

private:
    void updateButtons();
    void changeErrors();

    std::unique_ptr<Ui::CAdvancedSettingsDlg> m_ui;
    cfg::ErrorTable &m_table;
};

// One row per table row: name, description and the class as a drop-down. OK stores every
// row's class into the table; a cell text that names no class keeps the row's class.
class CStatusErrorsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDescriptionColumn = 1;
    static constexpr int kValueColumn = 2;

    explicit CStatusErrorsDlg(cfg::ErrorTable &table, QWidget *parent = nullptr);
    ~CStatusErrorsDlg() override;
    Ui::CStatusErrorsDlg &ui() const { return *m_ui; }
    void accept() override;

private:
    std::unique_ptr<Ui::CStatusErrorsDlg> m_ui;
    cfg::ErrorTable &m_table;
};
