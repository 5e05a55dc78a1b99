/*
 * Fills the configurator's small modal dialogs from their forms and turns what the user enters
 * into values for the owner. The driver number, directory and reference dialogs check the input in
 * accept(), copy it to members and only then call QDialog::accept(); on a refusal they show a
 * message and stay open with the members unchanged. The modem and comment dialogs keep no copy:
 * their getters read the widgets, so the dialog object must still exist when they are called. The
 * comment dialog also corrects its text while it is being edited.
 */
#include "configurator/dialogs.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBlock>
#include <algorithm>

#include "configurator/configuration_document.h"
#include "configurator/help.h"
#include "configurator/resources.h"
#include "configurator/startup.h"
#include "configurator/widgets/prompter.h"
#include "schema/config_schema.h"
#include "ui_about_dialog.h"
#include "ui_comment_dialog.h"
#include "ui_directory_dialog.h"
#include "ui_driver_number_dialog.h"
#include "ui_modem_dialog.h"
#include "ui_reference_dialog.h"

namespace {

const QColor kBannerBackground(230, 225, 210);
const QColor kBannerText(100, 100, 100);

// The toolkit-neutral wording of a refused number entry.
QString rangeMessage(int minimum, int maximum) {
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum);
}

// The name must exist in the schema: the assert checks this in debug builds only, and the pointer
// is dereferenced right after it.
const kdx::config::ChannelKey &modemKey(std::string_view name) {
    const kdx::config::ChannelKey *key = kdx::config::findChannelKey(name);
    Q_ASSERT(key != nullptr);
    return *key;
}

// A drop-down of a modem option's value names, sorted as the list shows them; the entry of
// `code`, or of the option's fallback, is selected.
void fillModemOption(QComboBox *box, std::string_view keyName, unsigned code) {
    const kdx::config::ChannelKey &key = modemKey(keyName);
    // A copy is sorted, so the schema keeps its own order. The sort compares text, not codes:
    // names "16", "3" and "8" would stand in that order.
    std::vector<kdx::config::ValueName> names(key.values.begin(), key.values.end());
    std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    for (const kdx::config::ValueName &name : names) {
        // The code goes along as the item's data, because after sorting the list index says
        // nothing about it.
        box->addItem(QString::fromLatin1(name.name.data(), static_cast<int>(name.name.size())).toUpper(), name.code);
    }
    int index = box->findData(static_cast<int>(code));
    // findData() gives -1 for a code that is not in the list, so such a code turns into the
    // fallback here, and that is what the getter then returns. If the fallback is missing too,
    // nothing is selected.
    if (index < 0) index = box->findData(key.configuratorFallback);
    box->setCurrentIndex(index);
}

unsigned modemOption(const QComboBox *box, std::string_view keyName) {
    // With nothing selected currentData() is an invalid QVariant, whose toUInt() would give 0 as
    // if that were a chosen code.
    const QVariant data = box->currentData();
    return data.isValid() ? data.toUInt() : static_cast<unsigned>(modemKey(keyName).configuratorFallback);
}

} // namespace

void showHelpTopic(const QString &topic, QWidget *owner) { CHelpWindow::show(topic, owner); }

// ---- CDriverNumberDlg ---------------------------------------------------------------------------

CDriverNumberDlg::CDriverNumberDlg(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::CDriverNumberDlg>()) {
    m_ui->setupUi(this);
    m_ui->number->setRange(cfg::kMinDriverNumber, cfg::kMaxDriverNumber);
    m_ui->number->setWrapping(false);
    // The same value as m_number starts with, so the edit and number() agree when the dialog
    // opens.
    m_ui->number->setNumber(1);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CDriverNumberDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CDriverNumberDlg::reject);
    setFixedSize(sizeHint());
}

// Defined here and not in the header, where the Ui class is only declared: the unique_ptr needs
// the complete type to delete it. The same goes for the other dialogs' destructors.
CDriverNumberDlg::~CDriverNumberDlg() = default;

// Overrides QDialog's accept(), so OK closes the dialog only with a number in range. Otherwise the
// early return keeps it open with the entry selected, ready to be overtyped.
void CDriverNumberDlg::accept() {
    const std::optional<int> number = m_ui->number->numberInRange();
    if (!number) {
        CPrompter::show(this, rangeMessage(cfg::kMinDriverNumber, cfg::kMaxDriverNumber), CPrompter::Icon::Warning);
        m_ui->number->setFocus();
        m_ui->number->selectAll();
        return;
    }
    m_number = *number;
    QDialog::accept();
}

// ---- CAboutDlg ----------------------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>()) {
    m_ui->setupUi(this);
    m_ui->banner->setTitle(QStringLiteral("KeloDriverConfigurator 1, 3, 0, 145"));
    m_ui->banner->setDescription(QStringLiteral("Configuration of the Tarvix driver for TMX PLCs."));
    m_ui->banner->setIcon(cfg::resourcePixmap(cfg::kIconProgram));
    m_ui->info->setText(QStringLiteral("<b>Kelo-Marten</b> TMX family of PLC's<br>"
                                       "Driver KDXLMR for the Tarvix host, configuration file KDXLMRnn.INT<br>"
                                       "Communication through the VektDll libraries, version 1.3.100 or later<br>"
                                       "For support please contact your Kelo-Marten representative."));
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);
    // expandedTo() takes the larger value in each dimension: a hint of 400 x 200 gives 460 x 200,
    // and the 0 leaves the height to the layout.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

CAboutDlg::~CAboutDlg() = default;

// ---- CDirectoryDlg ------------------------------------------------------------------------------

CDirectoryDlg::CDirectoryDlg(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::CDirectoryDlg>()) {
    m_ui->setupUi(this);
    m_ui->banner->setTitle(QStringLiteral("Choose VektDll directory"));
    m_ui->banner->setDescription(QStringLiteral(
        "This KeloDriverConfigurator uses VektDll libraries. So first You have to set directory where these libs "
        "are located. You can also choose directory where QW7 is instaled and use VektDll from that "
        "directory.\n\nIMPORTANT! This version supports only VektDll from version >= 1.3\nTo use "
        "KeloDriverConfigurator with older versions please use previous versions of this tool."));
    m_ui->banner->setLeftMargin(10);
    m_ui->banner->setTopMargin(5);
    m_ui->banner->setBackgroundColour(kBannerBackground);
    m_ui->banner->setTextColour(kBannerText);
    m_ui->picture->setPixmap(cfg::resourcePixmap(cfg::kBitmapDirectory));
    m_ui->buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("&Help"));

    // The dialog owns the group as its parent, so the raw pointer needs no delete.
    m_choices = new QButtonGroup(this);
    m_choices->setExclusive(true);
    for (QAbstractButton *choice :
         {static_cast<QAbstractButton *>(m_ui->version1x), static_cast<QAbstractButton *>(m_ui->version12),
          static_cast<QAbstractButton *>(m_ui->version13), static_cast<QAbstractButton *>(m_ui->version14),
          static_cast<QAbstractButton *>(m_ui->other)}) {
        m_choices->addButton(choice);
    }

    // An empty string stands for a suite that was not found; its button is then neither enabled
    // nor checked below.
    m_version13 = QString::fromLocal8Bit(cfg::suiteDirectory("1.3"));
    m_version14 = QString::fromLocal8Bit(cfg::suiteDirectory("1.4"));
    if (!m_version13.isEmpty()) {
        m_ui->version13->setEnabled(true);
        m_ui->version13->setChecked(true);
        m_ui->version13->setToolTip(m_version13);
    }
    if (!m_version14.isEmpty()) {
        m_ui->version14->setEnabled(true);
        // With both suites found the order decides: 1.3 was checked above, and checking 1.4 now
        // unchecks it in the exclusive group, so 1.4 is preselected.
        m_ui->version14->setChecked(true);
        m_ui->version14->setToolTip(m_version14);
    }
    m_ui->explanation->setText(
        !m_version13.isEmpty() || !m_version14.isEmpty()
            ? QStringLiteral("Program has found these versions of QW7 in registry. Please choose which version of "
                             "VektDll You would like to use, or select another directory:")
            : QStringLiteral("Program hasn't found any supported versions of QW7 in registry. Please select another "
                             "directory where are VektDll files:"));

    // The signal comes for the button going off as well as for the one going on. choiceChanged()
    // can run for both, since it reads the buttons' state and not the signal's arguments.
    connect(m_choices, &QButtonGroup::buttonToggled, this, [this]() { choiceChanged(); });
    connect(m_ui->browse, &QPushButton::clicked, this, &CDirectoryDlg::browse);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CDirectoryDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CDirectoryDlg::reject);
    connect(m_ui->buttons, &QDialogButtonBox::helpRequested, this,
            [this]() { showHelpTopic(QStringLiteral("directory"), this); });
    // The preselection happened before the signal was connected, so the path edit and the browse
    // button get their first state from this call.
    choiceChanged();
    resize(sizeHint().expandedTo(QSize(620, 0)));
}

CDirectoryDlg::~CDirectoryDlg() = default;

void CDirectoryDlg::choiceChanged() {
    const bool other = m_ui->other->isChecked();
    m_ui->directory->setEnabled(other);
    m_ui->browse->setEnabled(other);
}

void CDirectoryDlg::browse() {
    if (const std::optional<QString> folder =
            CPrompter::current().chooseFolder(this, QStringLiteral("Set VektDll directory"), m_ui->directory->text())) {
        m_ui->directory->setText(*folder);
    }
}

// The group allows one checked button at most, so the order of the tests does not matter. A
// directory of the user's own needs a path: an empty one returns before m_result is touched, and
// the dialog stays open.
void CDirectoryDlg::accept() {
    if (m_ui->version13->isChecked()) {
        m_result = m_version13;
    } else if (m_ui->version14->isChecked()) {
        m_result = m_version14;
    } else if (m_ui->other->isChecked()) {
        if (m_ui->directory->text().isEmpty()) {
            CPrompter::show(this, QStringLiteral("Please select directory where VektDll is located!"));
            return;
        }
        m_result = m_ui->directory->text();
    } else {
        m_result.clear();
    }
    QDialog::accept();
}

// ---- CReferenceDlg ------------------------------------------------------------------------------

CReferenceDlg::CReferenceDlg(int number, char reference, unsigned station, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CReferenceDlg>()), m_number(number), m_reference(reference) {
    m_ui->setupUi(this);
    m_ui->station->setText(QString::number(station));
    // Channel numbers count from 0, so the last one is one below the count: 16 channels would give
    // 0 to 15.
    m_ui->number->setRange(0, cfg::kChannelCount - 1);
    m_ui->number->setWrapping(true);
    m_ui->number->setNumber(number);
    m_ui->reference->setCharacters(kdx::config::kReferenceCharacters);
    m_ui->reference->setCharacter(reference);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CReferenceDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CReferenceDlg::reject);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

CReferenceDlg::~CReferenceDlg() = default;

// Number and character are stored together once the number has passed, so a refused entry changes
// neither.
void CReferenceDlg::accept() {
    const std::optional<int> number = m_ui->number->numberInRange();
    if (!number) {
        CPrompter::show(this, rangeMessage(0, cfg::kChannelCount - 1), CPrompter::Icon::Warning);
        m_ui->number->setFocus();
        m_ui->number->selectAll();
        return;
    }
    m_number = *number;
    m_reference = m_ui->reference->character();
    QDialog::accept();
}

// ---- CModemDlg ----------------------------------------------------------------------------------

CModemDlg::CModemDlg(unsigned sample, unsigned incomingCall, unsigned clockSync, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CModemDlg>()) {
    m_ui->setupUi(this);
    // The key name must match the one in the getter below, which takes its fallback from the same
    // schema entry.
    fillModemOption(m_ui->sample, "ModemSample", sample);
    fillModemOption(m_ui->incoming, "ModemIncomingCallSample", incomingCall);
    fillModemOption(m_ui->clock, "ModemClockSync", clockSync);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CModemDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CModemDlg::reject);
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

CModemDlg::~CModemDlg() = default;

unsigned CModemDlg::sample() const { return modemOption(m_ui->sample, "ModemSample"); }
unsigned CModemDlg::incomingCall() const { return modemOption(m_ui->incoming, "ModemIncomingCallSample"); }
unsigned CModemDlg::clockSync() const { return modemOption(m_ui->clock, "ModemClockSync"); }

// ---- CCommentDlg --------------------------------------------------------------------------------

CCommentDlg::CCommentDlg(const QString &comment, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CCommentDlg>()) {
    m_ui->setupUi(this);
    m_ui->comment->setPlainText(comment);
    m_ui->comment->installEventFilter(this);
    connect(m_ui->comment, &QPlainTextEdit::textChanged, this, &CCommentDlg::limit);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CCommentDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CCommentDlg::reject);
    // The text was set before textChanged was connected, so this call is what shortens an overlong
    // comment on opening.
    limit();
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
}

CCommentDlg::~CCommentDlg() = default;

// Breaks are removed before the cut, so that they take up no places: 79 characters, a break and
// two more give 80 characters, where cutting first would leave 79.
QString CCommentDlg::comment() const {
    QString text = m_ui->comment->toPlainText();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar::ParagraphSeparator);
    text.remove(QChar::LineSeparator);
    return text.left(static_cast<int>(cfg::kMaxCommentLength));
}

void CCommentDlg::limit() {
    // The file cannot carry line breaks and keeps 80 characters: the edit holds no more. What
    // does not fit is taken off the text just typed or pasted, in front of the cursor.
    const QString text = m_ui->comment->toPlainText();
    const int cursor = m_ui->comment->textCursor().position();
    QString flat;
    int flatCursor = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator ||
            c == QChar::LineSeparator) {
            continue;
        }
        // Counts only kept characters in front of the cursor, so that it stays beside the same
        // letter: in "ab", a break and "cd", a cursor after the c moves from 4 to 3.
        if (i < cursor) ++flatCursor;
        flat += c;
    }
    const int limit = static_cast<int>(cfg::kMaxCommentLength);
    if (flat.size() > limit) {
        // With a limit of 80, 78 characters and 5 pasted at position 10 give 83 and a cursor at
        // 15: from is 12, positions 12 to 14 go, and the cursor ends at 12.
        const int from = std::max(0, flatCursor - static_cast<int>(flat.size() - limit));
        flat.remove(from, flatCursor - from);
        flatCursor = from;
        // Still too long when fewer characters stood in front of the cursor than had to go, as on
        // opening with the cursor at 0. With 83 characters and the cursor at 2, two go in front of
        // it and one at the end.
        if (flat.size() > limit) flat.truncate(limit);
        flatCursor = std::min(flatCursor, limit);
    }
    // Leaving a correct text alone keeps the cursor, the selection and the undo history, which
    // setPlainText() would reset.
    if (flat == text) return;
    // setPlainText() emits textChanged, which would enter limit() again before the cursor is put
    // back.
    const QSignalBlocker blocker(m_ui->comment);
    m_ui->comment->setPlainText(flat);
    QTextCursor moved = m_ui->comment->textCursor();
    moved.setPosition(flatCursor);
    m_ui->comment->setTextCursor(moved);
}

bool CCommentDlg::eventFilter(QObject *watched, QEvent *event) {
    // Enter in the comment confirms the dialog instead of starting a new line.
    if (watched == m_ui->comment && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            // True marks the key press as handled, so the edit does not receive it and inserts no
            // break.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
