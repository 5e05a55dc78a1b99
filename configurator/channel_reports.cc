/*
 * Two dialogs present their results in two-column tree lists that share one set-up function. The
 * test dialog is driven by a timer: run() creates the test object and starts polling, each tick
 * lets collect() turn finished steps into rows, and the tick that sees the end destroys the
 * object. Whether that object exists is the running state, which the buttons, the pointer and
 * closing all go by. The examples dialog fills its list once in the constructor and keeps no state
 * afterwards.
 */
#include "configurator/channel_reports.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "configurator/resources.h"
#include "ui_examples_dialog.h"
#include "ui_test_connection_dialog.h"

namespace {

// The length comes from the string, so a zero byte does not end the text early, and Latin-1 gives
// each byte exactly one character.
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
        // A column gets its given width or its title plus 14 pixels, whichever is larger: with a
        // width of 100, a title of 95 pixels makes it 109, one of 60 leaves it at 100.
        list->setColumnWidth(index,
                             std::max(column.width, list->header()->fontMetrics().horizontalAdvance(title) + 14));
        ++index;
    }
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(true);
    // Removes rows only; the header texts set above stay.
    list->clear();
}

} // namespace

// ---- CTestConnectionDlg ---------------------------------------------------------------------------

CTestConnectionDlg::CTestConnectionDlg(const TmxChannelSetup &setup, const cfg::CommunicationLibrary &library,
                                       QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CTestConnectionDlg>()), m_setup(setup), m_library(library) {
    m_ui->setupUi(this);
    m_ui->banner->setTitle(QStringLiteral("Test of connection..."));
    m_ui->banner->setDescription(
        QStringLiteral("Here you can see if defined connection is valid and if there is comunication beatween plc."));
    m_ui->banner->setIcon(cfg::resourcePixmap(cfg::kIconProgram));
    setUpReport(m_ui->results, {{"Function", 230}, {"Return", 100}});
    m_ui->runButton->setToolTip(QStringLiteral("Connect, read the CPU status and the clock, disconnect"));
    m_ui->stopButton->setToolTip(QStringLiteral("End the test after the call in progress"));
    // The test's thread never touches the window: the window fetches what it found.
    m_poll = new QTimer(this);
    // Sets the interval only. The timer runs from run() until collect() sees the end, so an idle
    // dialog does not poll.
    m_poll->setInterval(20);
    connect(m_poll, &QTimer::timeout, this, &CTestConnectionDlg::collect);
    connect(m_ui->runButton, &QPushButton::clicked, this, &CTestConnectionDlg::run);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &CTestConnectionDlg::stop);
    // QDialog's accept() and reject() both end in the virtual done(), so the override there
    // catches either button while a test runs.
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CTestConnectionDlg::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &CTestConnectionDlg::reject);
    showState();
    resize(sizeHint().expandedTo(QSize(560, 320)));
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
CTestConnectionDlg::~CTestConnectionDlg() = default;

QPushButton *CTestConnectionDlg::runButton() const { return m_ui->runButton; }
QPushButton *CTestConnectionDlg::stopButton() const { return m_ui->stopButton; }

void CTestConnectionDlg::run() {
    // A second start is ignored; it would otherwise replace, and so destroy, the test still in
    // progress.
    if (running()) return;
    m_ui->results->clear();
    m_test = std::make_unique<cfg::ConnectionTestRun>(m_library, m_setup);
    m_poll->start();
    showState();
    // Fetches at once instead of waiting for the first tick. This may already end the test and
    // reset m_test, so nothing after it may count on a running one.
    collect();
}

// Only passes on the request: m_test stays set, and the dialog counts as running, until collect()
// sees the test finished.
void CTestConnectionDlg::stop() {
    if (!running()) return;
    m_test->requestStop();
    showState();
}

void CTestConnectionDlg::done(int result) {
    if (running()) {
        // The latest press wins: OK followed by Cancel during the same call closes with Cancel's
        // result.
        m_closeWith = result;
        stop();
        return;
    }
    QDialog::done(result);
}

void CTestConnectionDlg::collect() {
    if (!running()) return;
    cfg::ConnectionTestRun::News news = m_test->take();
    // Steps are shown before the finished flag is looked at, so rows that arrive together with the
    // end are not lost.
    for (const cfg::ConnectionTestStep &step : news.steps) {
        auto *row = new QTreeWidgetItem(m_ui->results, {latin1(step.functionColumn()), latin1(step.returnColumn())});
        row->setToolTip(1, row->text(1));
        m_ui->results->scrollToItem(row);
    }
    if (!news.finished) return;
    // Read before reset() below destroys the object that holds the answer.
    const bool stopped = m_test->stopRequested();
    m_poll->stop();
    m_test.reset();
    // Closing during a test also goes through stop(), so the flag alone does not mean that Stop
    // was pressed; a window about to close gets no such row.
    if (stopped && !m_closeWith) {
        new QTreeWidgetItem(m_ui->results, {QStringLiteral("Stopped"), QString()});
    }
    showState();
    if (m_closeWith) QDialog::done(*m_closeWith);
}

void CTestConnectionDlg::showState() {
    const bool busy = running();
    m_ui->runButton->setEnabled(!busy);
    // The order matters: m_test is null when not busy. After a stop request the button stays
    // disabled until the next run.
    m_ui->stopButton->setEnabled(busy && !m_test->stopRequested());
    // A busy pointer, not a wait one: the buttons still answer.
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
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
    // Fitting to the contents could also narrow the column, so the earlier width is kept as the
    // minimum: from 180, contents of 200 give 208, contents of 150 leave 180.
    const int width = m_ui->examples->columnWidth(0);
    m_ui->examples->resizeColumnToContents(0);
    m_ui->examples->setColumnWidth(0, std::max(width, m_ui->examples->columnWidth(0) + 8));
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &CExamplesDlg::accept);
    resize(sizeHint().expandedTo(QSize(420, 0)));
}

CExamplesDlg::~CExamplesDlg() = default;
