/*
 * Shows a BrowseModel as a Qt dialog and feeds the user's actions back into it. Each handler
 * changes the model first and then calls refresh, which copies the model's lists, texts and
 * enabled states into the controls, so the model alone decides what is shown. refresh must not set
 * the handlers off again, which the choice of signals and the blocker in showEntries ensure.
 * Messages from the model go through the sink to the current BrowsePrompter.
 */
#include "driver/browser/browse_dialog.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <vector>

#include "ui_browse_dialog.h"

namespace kdx {
namespace {

class MessageBoxPrompter : public BrowsePrompter {
public:
    // exec() blocks, so the message sink returns only after the user has closed the box.
    void show(QWidget *parent, const BrowseMessage &message) override {
        const QMessageBox::Icon icon = message.icon == BrowseMessage::Icon::Information ? QMessageBox::Information
                                       : message.icon == BrowseMessage::Icon::Warning   ? QMessageBox::Warning
                                                                                        : QMessageBox::NoIcon;
        const QMessageBox::StandardButtons buttons = message.buttons == BrowseMessage::Buttons::OkCancel
                                                         ? QMessageBox::Ok | QMessageBox::Cancel
                                                         : QMessageBox::StandardButtons(QMessageBox::Ok);
        QMessageBox box(icon, QString::fromLatin1(kBrowseMessageCaption), QString::fromStdString(message.text), buttons,
                        parent);
        // By default Qt guesses the format, and a text that looks like mark-up would be rendered
        // as such.
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
    }
};

// Not owned; null selects the message boxes.
BrowsePrompter *g_installed = nullptr;

// Latin-1 maps each byte to one character, so no text fails to convert, and toLatin1 in the edit
// handler turns it back into the same bytes.
QString latin1(const std::string &text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void showEntries(QComboBox *combo, const std::vector<std::string> &entries, int selection) {
    // Filling and selecting emit currentIndexChanged, whose handler would report a user's choice
    // to the model and call refresh again from inside refresh.
    const QSignalBlocker blocker(combo);
    // An unchanged list is left alone, which spares clearing, refilling and measuring it on each
    // keystroke.
    bool same = combo->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < combo->count(); ++i) {
        same = combo->itemText(i) == latin1(entries[static_cast<std::size_t>(i)]);
    }
    if (!same) {
        combo->clear();
        for (const std::string &entry : entries) {
            combo->addItem(latin1(entry));
        }
        // The list opens wide enough for whole entries (long channel comments).
        combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 2 * combo->view()->frameWidth());
    }
    // Set after filling, because clear() drops the selection and the first added entry becomes
    // current. An index of -1 shows no entry.
    combo->setCurrentIndex(selection);
}

} // namespace

BrowsePrompter &BrowsePrompter::current() {
    static MessageBoxPrompter desktop;
    return g_installed != nullptr ? *g_installed : desktop;
}

// The caller keeps ownership, so the prompter must stay alive until another one, or null, is
// installed.
void BrowsePrompter::install(BrowsePrompter *prompter) { g_installed = prompter; }

BrowseDialog::BrowseDialog(BrowseModel &model, QWidget *parent)
    : QDialog(parent), model_(model), ui_(std::make_unique<Ui::BrowseDialog>()) {
    ui_->setupUi(this);
    // current() is asked at each message, so a prompter installed while the dialog is open takes
    // effect at once. The sink captures this dialog, and the destructor has to replace it.
    model_.setMessageSink([this](const BrowseMessage &message) { BrowsePrompter::current().show(this, message); });

    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (const BrowseField field : {BrowseField::Address, BrowseField::Offset, BrowseField::Bit}) {
        QLineEdit *line = edit(field);
        // The pattern must match the whole text, which keeps out signs and letters but allows an
        // empty field. The line edit is the validator's parent and deletes it.
        line->setValidator(new QRegularExpressionValidator(digits, line));
        line->installEventFilter(this);
        // textEdited reports the user's typing only; textChanged would also fire for the setText
        // in refresh.
        connect(line, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            model_.editText(field, text.toLatin1().toStdString());
            refresh();
        });
    }

    // This signal also fires for changes made by code, which is why showEntries blocks it.
    connect(ui_->channelList, &QComboBox::currentIndexChanged, this, [this](int index) {
        model_.chooseChannel(index);
        refresh();
    });
    connect(ui_->resourceList, &QComboBox::currentIndexChanged, this, [this](int index) {
        model_.chooseResource(index);
        refresh();
    });
    connect(ui_->subTypeList, &QComboBox::currentIndexChanged, this, [this](int index) {
        model_.chooseSubType(index);
        refresh();
    });
    // clicked, unlike toggled, is not emitted by the setChecked in refresh.
    connect(ui_->bitBox, &QCheckBox::clicked, this, [this](bool checked) {
        model_.clickBitBox(checked);
        refresh();
    });
    const struct {
        QToolButton *button;
        BrowseField field;
        int step;
    } arrows[] = {
        {ui_->addressSpinUp, BrowseField::Address, 1}, {ui_->addressSpinDown, BrowseField::Address, -1},
        {ui_->offsetSpinUp, BrowseField::Offset, 1},   {ui_->offsetSpinDown, BrowseField::Offset, -1},
        {ui_->bitSpinUp, BrowseField::Bit, 1},         {ui_->bitSpinDown, BrowseField::Bit, -1},
    };
    for (const auto &arrow : arrows) {
        // Field and step are captured by value, since the array is gone when the constructor
        // returns.
        connect(arrow.button, &QToolButton::clicked, this, [this, field = arrow.field, step = arrow.step] {
            model_.spin(field, step);
            refresh();
        });
    }
    connect(ui_->okButton, &QPushButton::clicked, this, &BrowseDialog::onOk);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Fills the lists before the size hint is taken, as their entries determine the width.
    refresh();
    // As wide as the channel entries need (adjustSize stops at two thirds of the screen).
    QSize size = sizeHint();
    if (const QScreen *screen = this->screen()) size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

BrowseDialog::~BrowseDialog() {
    // The model outlives the dialog, and a later message would otherwise call into a destroyed
    // object.
    model_.setMessageSink([](const BrowseMessage &) {});
}

QLineEdit *BrowseDialog::edit(BrowseField field) const {
    switch (field) {
    case BrowseField::Address: return ui_->addressField;
    case BrowseField::Offset: return ui_->offsetField;
    case BrowseField::Bit: break;
    }
    return ui_->bitField;
}

// Safe to repeat, and called even after a refused action, so that a control the user has changed
// falls back to the model's value.
void BrowseDialog::refresh() {
    showEntries(ui_->channelList, model_.channelEntries(), model_.channelSelection());
    showEntries(ui_->resourceList, model_.resourceEntries(), model_.resourceSelection());
    showEntries(ui_->subTypeList, model_.subTypeEntries(), model_.subTypeSelection());
    ui_->channelList->setEnabled(model_.enabled(BrowseControl::ChannelList));
    ui_->resourceList->setEnabled(model_.enabled(BrowseControl::ResourceList));
    ui_->subTypeList->setEnabled(model_.enabled(BrowseControl::SubTypeList));

    const struct {
        BrowseField field;
        BrowseControl editControl;
        BrowseControl spinControl;
        QWidget *spin;
        QLabel *range;
    } fields[] = {
        {BrowseField::Address, BrowseControl::AddressField, BrowseControl::AddressSpin, ui_->addressSpin,
         ui_->addressRange},
        {BrowseField::Offset, BrowseControl::OffsetField, BrowseControl::OffsetSpin, ui_->offsetSpin, ui_->offsetRange},
        {BrowseField::Bit, BrowseControl::BitField, BrowseControl::BitSpin, ui_->bitSpin, ui_->bitRange},
    };
    for (const auto &f : fields) {
        QLineEdit *line = edit(f.field);
        // The limit is set before the text, because a longer text would be cut to the old limit.
        line->setMaxLength(static_cast<int>(model_.textLimit(f.field)));
        const QString text = latin1(model_.text(f.field));
        // setText moves the cursor to the end, so equal text is not set again; otherwise typing in
        // the middle of a number would throw the cursor out after each digit.
        if (line->text() != text) {
            line->setText(text);
        }
        line->setEnabled(model_.enabled(f.editControl));
        f.spin->setEnabled(model_.enabled(f.spinControl));
        f.range->setText(latin1(model_.rangeLabel(f.field)));
    }
    ui_->bitBox->setChecked(model_.bitChecked());
    ui_->bitBox->setEnabled(model_.enabled(BrowseControl::BitBox));
}

bool BrowseDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut && isVisible()) {
        // Only a move to another control of the dialog checks the field: not a message box or
        // a list's popup taking the focus, nor the dialog closing.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool withinDialog = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                                  reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
                                  reason == Qt::OtherFocusReason;
        for (const BrowseField field : {BrowseField::Address, BrowseField::Offset, BrowseField::Bit}) {
            QLineEdit *line = edit(field);
            // A field that refresh disables while it has the focus loses it as well; the isEnabled
            // test keeps that from counting as the user leaving the field.
            if (watched == line && withinDialog && line->isEnabled()) {
                model_.leaveField(field);
                refresh();
            }
        }
    }
    // The event is passed on, so the line edit still does its own focus handling.
    return QDialog::eventFilter(watched, event);
}

void BrowseDialog::onOk() {
    // Without an address the dialog stays open, and the refresh at the end shows whatever the
    // model changed during the check.
    if (const std::optional<std::string> address = model_.accept()) {
        // Stored before QDialog::accept() ends exec(), because the caller reads address() right
        // after that.
        address_ = *address;
        refresh();
        QDialog::accept();
        return;
    }
    refresh();
}

} // namespace kdx
