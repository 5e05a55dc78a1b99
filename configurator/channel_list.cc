#include "configurator/channel_list.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// What a header section needs around its title: with air, and at the least.
constexpr int kTitleMargin = 14;
constexpr int kTightTitleMargin = 6;
} // namespace

const CChannelList::ColumnSpec CChannelList::kColumns[cfg::kColumnCount] = {
    {"Channel", Qt::AlignHCenter, 55},    {"Ref", Qt::AlignHCenter, 33},
    {"Olan Station", Qt::AlignRight, 55}, {"Profi-Olan Station", Qt::AlignRight, 48},
    {"Port/Type", Qt::AlignHCenter, 65},  {"Com", Qt::AlignHCenter, 36},
    {"Baud [bps]", Qt::AlignHCenter, 68}, {"Phone Number", Qt::AlignHCenter, 105},
    {"IP Address", Qt::AlignHCenter, 98}, {"Comment", Qt::AlignLeft, 110},
};

CChannelList::CChannelList(QWidget *parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void CChannelList::createColumns() {
    clear();
    setColumnCount(cfg::kColumnCount);
    QStringList titles;
    for (const ColumnSpec &column : kColumns) titles.push_back(QString::fromLatin1(column.title));
    setHeaderLabels(titles);
    for (int i = 0; i < cfg::kColumnCount; ++i) {
        headerItem()->setTextAlignment(i, kColumns[i].alignment | Qt::AlignVCenter);
        headerItem()->setToolTip(i, titles[i]);
        // The widths were chosen for a narrower dialog font: a title never ends up cut.
        const int title = header()->fontMetrics().horizontalAdvance(titles[i]) + kTitleMargin;
        m_fullWidths[i] = std::max(kColumns[i].width, title);
        setColumnWidth(i, m_fullWidths[i]);
    }
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(true);
    // Rows stay in ascending order of their channel number; the user does not resort them.
    setSortingEnabled(true);
    sortByColumn(cfg::ColumnChannel, Qt::AscendingOrder);
    header()->setSortIndicatorShown(false);
    header()->setSectionsClickable(false);
    fitColumns();
}

void CChannelList::fitColumns() {
    const int available = viewport()->width();
    if (available <= 0 || m_fullWidths[0] == 0) return;
    int full = 0;
    int base = 0;
    for (int i = 0; i < cfg::kColumnCount; ++i) {
        if (i == cfg::ColumnComment) continue;
        full += m_fullWidths[i];
        base += kColumns[i].width;
    }
    const int room = available - kMinimumCommentWidth;
    for (int i = 0; i < cfg::kColumnCount; ++i) {
        if (i == cfg::ColumnComment) continue;
        int width = m_fullWidths[i];
        if (room < full) {
            // Between the base widths (room too small for them: those) and the full ones.
            const int extra = m_fullWidths[i] - kColumns[i].width;
            width = kColumns[i].width + (room <= base ? 0 : extra * (room - base) / std::max(1, full - base));
        }
        setColumnWidth(i, width);
        // A title that no longer fits ends in "..." (the tooltip keeps it whole); cut by the
        // section alone, a right-aligned title would lose its beginning.
        const QString title = QString::fromLatin1(kColumns[i].title);
        headerItem()->setText(i, header()->fontMetrics().elidedText(title, Qt::ElideRight, width - kTightTitleMargin));
    }
    setColumnWidth(cfg::ColumnComment, std::max(m_fullWidths[cfg::ColumnComment], kMinimumCommentWidth));
}

void CChannelList::resizeEvent(QResizeEvent *event) {
    QTreeWidget::resizeEvent(event);
    fitColumns();
}

QTreeWidgetItem *CChannelList::rowOf(int number) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (numberOf(topLevelItem(i)) == number) return topLevelItem(i);
    }
    return nullptr;
}

QTreeWidgetItem *CChannelList::selectedRow() const {
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

int CChannelList::numberOf(const QTreeWidgetItem *row) {
    if (row == nullptr) return -1;
    bool ok = false;
    const int number = row->text(cfg::ColumnChannel).toInt(&ok);
    return ok ? number : -1;
}

QTreeWidgetItem *CChannelList::insertRow(int number) {
    auto *row = new QTreeWidgetItem;
    for (int i = 0; i < cfg::kColumnCount; ++i) row->setTextAlignment(i, kColumns[i].alignment | Qt::AlignVCenter);
    row->setText(cfg::ColumnChannel, QString::fromStdString(cfg::channelText(number)));
    addTopLevelItem(row);
    return row;
}

void CChannelList::setRowTexts(QTreeWidgetItem *row, const cfg::RowTexts &texts) {
    if (row == nullptr) return;
    for (int i = 0; i < cfg::kColumnCount; ++i) {
        const std::string &text = texts[static_cast<std::size_t>(i)];
        row->setText(i, QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    }
}

void CChannelList::clearColumns(QTreeWidgetItem *row, int first, int last) {
    if (row == nullptr) return;
    for (int i = first; i <= last; ++i) row->setText(i, QString());
}

void CChannelList::mousePressEvent(QMouseEvent *event) {
    // A click below the rows leaves no row selected.
    if (itemAt(event->position().toPoint()) == nullptr) {
        clearSelection();
        setCurrentItem(nullptr);
    }
    QTreeWidget::mousePressEvent(event);
    emit clickedInList();
}

void CChannelList::keyPressEvent(QKeyEvent *event) {
    // Enter stays in the list: it would otherwise press the window's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QTreeWidgetItem *before = selectedRow();
    QTreeWidget::keyPressEvent(event);
    // The buttons follow a selection moved with the keys as they follow a click.
    if (selectedRow() != before) emit clickedInList();
}
