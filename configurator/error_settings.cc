/*
 * Lets the user switch the error policy on or off and set the error classes of the table's status
 * codes. Both dialogs hold a reference to the caller's table, which must outlive them. The first
 * opens the second over the same table; the second shows the entries in a list, lets the classes
 * be edited there and writes them back in accept(), so the table stays unchanged until its OK. The
 * switch is not stored here: the caller reads it with errorHandling().
 */
#include "configurator/error_settings.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QScrollBar>
#include <algorithm>

#include "configurator/resources.h"
#include "configurator/widgets/list_options.h"
#include "ui_advanced_settings_dialog.h"
#include "ui_status_errors_dialog.h"

namespace {

// A string_view need not end in a zero character, so its length is passed along.
QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<int>(text.size())); }

} // namespace

// ---- CAdvancedSettingsDlg -----------------------------------------------------------------------

CAdvancedSettingsDlg::CAdvancedSettingsDlg(bool errorHandling, cfg::ErrorTable &table, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CAdvancedSettingsDlg>()), m_table(table) {
    m_ui->setupUi(this);
    m_ui->banner->setTitle(QStringLiteral("ATTENTION!"));
    m_ui->banner->setDescription(QStringLiteral(
        "Use these options carefully! Changing something can make driver working not correctly. Please use these "
        "options only when you know what you are doing."));
    m_ui->banner->setIcon(cfg::resourcePixmap(cfg::kIconAttention));
    m_ui->errorHandling->setChecked(errorHandling);
    connect(m_ui->errorHandling, &QCheckBox::toggled, this, &CAdvancedSettingsDlg::updateButtons);
    connect(m_ui->changeErrors, &QPushButton::clicked, this, &CAdvancedSettingsDlg::changeErrors);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CAdvancedSettingsDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CAdvancedSettingsDlg::reject);
    // The signal was connected after setChecked(), so the button's first state has to be set here.
    updateButtons();
    setFixedSize(sizeHint().expandedTo(QSize(480, 0)));
}

CAdvancedSettingsDlg::~CAdvancedSettingsDlg() = default;

bool CAdvancedSettingsDlg::errorHandling() const { return m_ui->errorHandling->isChecked(); }

// Switching the policy off only blocks the way to the table's dialog; the classes in the table are
// kept.
void CAdvancedSettingsDlg::updateButtons() { m_ui->changeErrors->setEnabled(m_ui->errorHandling->isChecked()); }

void CAdvancedSettingsDlg::changeErrors() {
    // The nested dialog stores its changes itself on OK, so the result of exec() needs no
    // handling.
    CStatusErrorsDlg dialog(m_table, this);
    dialog.exec();
}

// ---- CStatusErrorsDlg ---------------------------------------------------------------------------

CStatusErrorsDlg::CStatusErrorsDlg(cfg::ErrorTable &table, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CStatusErrorsDlg>()), m_table(table) {
    m_ui->setupUi(this);
    CListOptionsCtrl &list = *m_ui->list;
    list.deleteAllColumns();
    list.addColumn(QStringLiteral("Error code"), Qt::AlignLeft, 120);
    list.addColumn(QStringLiteral("Description"), Qt::AlignLeft, 200);
    list.addColumn(QStringLiteral("Return value"), Qt::AlignLeft, 130);
    for (const cfg::ErrorCodeEntry &entry : m_table) {
        // Rows are added in table order, one for each entry; accept() relies on a row's index
        // being the entry's index.
        const int row =
            list.addRow({latin1(entry.name), latin1(entry.description), latin1(cfg::errorClassName(entry.errorClass))});
        list.setRowEditor(row, &createListOptionsEditor<CErrorComboBox>, kValueColumn);
        list.topLevelItem(row)->setToolTip(1, latin1(entry.description));
    }
    // The descriptions are shown whole: the column takes the longest, the dialog grows to show
    // all three columns, as far as the screen allows. A narrower list cuts a text in its
    // middle, so that the code in brackets at its end stays in view.
    list.setTextElideMode(Qt::ElideMiddle);
    const QFontMetrics metrics(list.font());
    int widest = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
        widest = std::max(widest, metrics.horizontalAdvance(list.text(row, kDescriptionColumn)));
    }
    // The cell's text margins on both sides, and a little air.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) + 6;
    // The column only ever grows here: a widest text of 350 with margins of 12 takes it from 200
    // to 362, while a text of 100 leaves it at 200.
    list.setColumnWidth(kDescriptionColumn, std::max(list.columnWidth(kDescriptionColumn), widest + margins));
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CStatusErrorsDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CStatusErrorsDlg::reject);
    int columns = 0;
    for (int column = 0; column < list.columnCount(); ++column) columns += list.columnWidth(column);
    // Estimates the width the dialog needs beside the list, to be added to what the list itself
    // wants.
    const int around = sizeHint().width() - list.minimumWidth();
    const int listWidth = columns + 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
    QSize wanted = sizeHint().expandedTo(QSize(listWidth + around, 480));
    // The screen's limit is applied last, so that it wins over both the wanted width and the
    // height of 480. Without a known screen the size stays unlimited.
    if (const QScreen *screen = this->screen()) wanted = wanted.boundedTo(screen->availableGeometry().size());
    resize(wanted);
}

CStatusErrorsDlg::~CStatusErrorsDlg() = default;

void CStatusErrorsDlg::accept() {
    CListOptionsCtrl &list = *m_ui->list;
    // The class chosen in the open drop-down counts too.
    list.commitEdit();
    // The smaller count keeps the index valid for both the list and the table.
    const int rows = std::min(list.rowCount(), static_cast<int>(m_table.size()));
    for (int row = 0; row < rows; ++row) {
        const std::optional<std::int32_t> errorClass = cfg::errorClassOfName(list.valueText(row).toStdString());
        if (errorClass) m_table[static_cast<std::size_t>(row)].errorClass = *errorClass;
    }
    QDialog::accept();
}
