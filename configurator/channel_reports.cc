#include "configurator/channel_reports.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "configurator/resources.h"
#include "ui_examples_dialog.h"
#include "ui_test_connection_dialog.h"

namespace {

QString latin1(const std::string &text) { return QString::fromLatin1(text.data(), static_cast<int>(text.size())); }

struct ColumnSpec {
    const char *title;
    int width;
};

// A report list with full-row selection and left-aligned columns, emptied.
void setUpReport(QTreeWidget *list, std::initializer_list<ColumnSpec> columns) {
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    list->setColumnCount(static_cast<int>(columns.size()));
    int index = 0;
    for (const ColumnSpec &column : columns) {
        const QString title = QString::fromLatin1(column.title);
        list->headerItem()->setText(index, title);
        list->headerItem()->setTextAlignment(index, Qt::AlignLeft | Qt::AlignVCenter);
        list->setColumnWidth(index, std::max(column.width, list->header()->fontMetrics().horizontalAdvance(title) + 14));
        ++index;
    }
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(true);
    list->clear();
}

} // namespace

// ---- CTestConnectionDlg ---------------------------------------------------------------------------

CTestConnectionDlg::CTestConnectionDlg(const TmxChannelSetup &setup, const cfg::CommunicationLibrary &library,
                                       QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CTestConnectionDlg>()), m_setup(setup), m_library(library) {
    m_ui->setupUi(this);
    m_ui->banner->setTitle(QStringLiteral("Test of connection..."));
    m_ui->banner->setDescription(QStringLiteral(
        "Here you can see if defined connection is valid and if there is comunication beatween plc."));
    m_ui->banner->setIcon(cfg::resourcePixmap(cfg::kIconProgram));
    setUpReport(m_ui->results, {{"Function", 230}, {"Return", 100}});
    m_run = m_ui->runButton;
    m_run->setToolTip(QStringLiteral("Connect, read the CPU status and the clock, disconnect"));
    connect(m_run, &QPushButton::clicked, this, &CTestConnectionDlg::run);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CTestConnectionDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CTestConnectionDlg::reject);
    resize(sizeHint().expandedTo(QSize(560, 320)));
}

CTestConnectionDlg::~CTestConnectionDlg() = default;

void CTestConnectionDlg::run() {
    m_run->setEnabled(false);
    m_ui->results->clear();
    // The calls run here, on the window's thread: a dead link holds the window for its time-out.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<cfg::ConnectionTestStep> steps = cfg::runConnectionTest(m_library, m_setup);
    QApplication::restoreOverrideCursor();
    for (const cfg::ConnectionTestStep &step : steps) {
        auto *row = new QTreeWidgetItem(m_ui->results, {latin1(step.functionColumn()), latin1(step.returnColumn())});
        row->setToolTip(1, row->text(1));
    }
    m_run->setEnabled(true);
}

// ---- CExamplesDlg -------------------------------------------------------------------------------

CExamplesDlg::CExamplesDlg(const std::vector<cfg::AddressExample> &examples, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CExamplesDlg>()) {
    m_ui->setupUi(this);
    m_ui->banner->setTitle(QStringLiteral("Examples of addresses"));
    m_ui->banner->setDescription(
        QStringLiteral("Here are samples off adresses to be entered in new tag definition dialog."));
    m_ui->banner->setIcon(cfg::resourcePixmap(cfg::kIconExamples));
    setUpReport(m_ui->examples, {{"Veriable", 180}, {"Address", 100}});
    // Addresses mix the letters O and I with digits: a fixed face tells them apart.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const cfg::AddressExample &example : examples) {
        auto *row = new QTreeWidgetItem(m_ui->examples, {latin1(example.description), latin1(example.address)});
        row->setFont(1, fixed);
    }
    const int width = m_ui->examples->columnWidth(0);
    m_ui->examples->resizeColumnToContents(0);
    m_ui->examples->setColumnWidth(0, std::max(width, m_ui->examples->columnWidth(0) + 8));
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CExamplesDlg::accept);
    resize(sizeHint().expandedTo(QSize(420, 0)));
}

CExamplesDlg::~CExamplesDlg() = default;
