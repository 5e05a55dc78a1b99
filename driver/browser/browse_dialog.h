// The address browser's Qt dialog: the form browse_dialog.ui (compiled into the plug-in) over a
// BrowseModel. Every user action goes to the model and the widgets are then rewritten from it;
// the dialog holds no rule of its own. Message boxes go through a replaceable prompter.
//
// Form controls (object name: role): channelList, resourceList, subTypeList, addressField,
// addressSpin (addressSpinUp, addressSpinDown), offsetField, offsetSpin, bitBox, bitField,
// bitSpin, addressRange, offsetRange, bitRange, okButton, cancelButton.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "driver/browser/browse_model.h"

namespace Ui {
class BrowseDialog;
}
class QLineEdit;

namespace kdx {

// Shows the browser's message boxes. The desktop one uses QMessageBox; tests install their own.
class BrowsePrompter {
public:
    virtual ~BrowsePrompter() = default;
    virtual void show(QWidget *parent, const BrowseMessage &message) = 0;

    // The prompter in use.
    static BrowsePrompter &current();
    // Installs a prompter (not owned); nullptr returns to the message boxes.
    static void install(BrowsePrompter *prompter);
};

class BrowseDialog : public QDialog {
public:
    // The model must be initialised already; it outlives the dialog. Its messages are shown
    // through the prompter while the dialog lives.
    explicit BrowseDialog(BrowseModel &model, QWidget *parent = nullptr);
    ~BrowseDialog() override;
    BrowseDialog(const BrowseDialog &) = delete;
    BrowseDialog &operator=(const BrowseDialog &) = delete;

    // The address that OK built; empty unless the dialog was accepted.
    const std::string &address() const { return address_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void onOk();
    QLineEdit *edit(BrowseField field) const;

    BrowseModel &model_;
    std::unique_ptr<Ui::BrowseDialog> ui_;
    std::string address_;
};

} // namespace kdx
