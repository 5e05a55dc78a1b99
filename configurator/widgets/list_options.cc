/*
 * Shows a table with at most one in-place editor open. A row stores a factory and a value column;
 * starting an edit builds the editor from them and fills it with the cell's text, and committing
 * writes the text back and discards the widget. The editor, its widget and the edited index
 * describe the running edit and are set and cleared together. Clicks and the Up and Down keys
 * commit the old row before they open the new one, then post a queued notification.
 */
#include "configurator/widgets/list_options.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

// ---- editors ------------------------------------------------------------------------------------

CListOptionsCombo::CListOptionsCombo(QWidget *parent) : QComboBox(parent) {
    setEditable(false);
    // Focus by Tab and click but not by the wheel, which eventFilter relies on to tell whether the
    // user has entered the drop-down.
    setFocusPolicy(Qt::StrongFocus);
}

// A text that is not among the entries gives index -1 and leaves no entry current.
void CListOptionsCombo::setValueText(const QString &text) { setCurrentIndex(findText(text, Qt::MatchExactly)); }

// The signal follows the closing, so that startEdit's handler can move the focus back to the list.
void CListOptionsCombo::hidePopup() {
    QComboBox::hidePopup();
    emit popupClosed();
}

CListOptionsBooleanCombo::CListOptionsBooleanCombo(QWidget *parent) : CListOptionsCombo(parent) {
    addItems({QStringLiteral("True"), QStringLiteral("False")});
}

CErrorComboBox::CErrorComboBox(QWidget *parent) : CListOptionsCombo(parent) {
    addItems({QStringLiteral("NO_ERROR"), QStringLiteral("TEMP_ERROR"), QStringLiteral("RECOVERY_ERROR")});
}

// Without a frame the edit fits into the cell.
CListOptionsEdit::CListOptionsEdit(QWidget *parent) : QLineEdit(parent) { setFrame(false); }

// ---- the list -----------------------------------------------------------------------------------

// The record of a row: its editor kind and value column; it goes with the row.
class CListOptionsCtrl::Item : public QTreeWidgetItem {
public:
    // Marks the rows made by addRow; rowItem checks it before casting.
    static constexpr int kType = QTreeWidgetItem::UserType + 61;
    Item() : QTreeWidgetItem(kType) {}
    // Null means that the row cannot be edited.
    CListOptionsEditorFactory editor = nullptr;
    int valueColumn = 0;
};

CListOptionsCtrl::CListOptionsCtrl(QWidget *parent) : QTreeWidget(parent), m_editorFont(font()) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view's own editing stays off; editors open through startEdit only.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    header()->setStretchLastSection(true);
    header()->setSectionsClickable(false);
    setColumnCount(0); // the owner inserts the columns
    // Rows are as tall as a drop-down, so that an editor neither squeezes nor moves them.
    m_rowHeight = std::max(fontMetrics().height() + 6, CListOptionsCombo().sizeHint().height());
    // A row that goes while it is edited takes its editor with it.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        // The signal comes before the removal, so the index still gives the old row number. The
        // value being edited is dropped, not written back.
        if (m_edited.isValid() && m_edited.row() >= first && m_edited.row() <= last) {
            m_editor = nullptr;
            m_editorWidget = nullptr;
            m_edited = QPersistentModelIndex();
        }
    });
}

// The rows go first, and a running edit with them, while its column still exists.
void CListOptionsCtrl::deleteAllColumns() {
    deleteAllRows();
    setColumnCount(0);
}

void CListOptionsCtrl::addColumn(const QString &title, Qt::Alignment alignment, int width) {
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, title);
    headerItem()->setTextAlignment(column, alignment | Qt::AlignVCenter);
    // The widths were chosen for a narrower dialog font: a title never ends up cut.
    setColumnWidth(column, std::max(width, header()->fontMetrics().horizontalAdvance(title) + 14));
}

// The new row has no editor until setRowEditor gives it one.
int CListOptionsCtrl::addRow(const QStringList &texts) {
    auto *row = new Item;
    for (int i = 0; i < texts.size(); ++i) row->setText(i, texts[i]);
    row->setSizeHint(0, QSize(0, m_rowHeight));
    addTopLevelItem(row);
    return indexOfTopLevelItem(row);
}

// Discards a running edit without writing it back. The state is cleared here because clear()
// resets the model instead of announcing removed rows to the constructor's handler.
void CListOptionsCtrl::deleteAllRows() {
    if (m_editorWidget != nullptr) m_editorWidget->hide();
    m_editor = nullptr;
    m_editorWidget = nullptr;
    m_edited = QPersistentModelIndex();
    clear();
}

CListOptionsCtrl::Item *CListOptionsCtrl::rowItem(int row) const {
    if (row < 0 || row >= topLevelItemCount()) return nullptr;
    QTreeWidgetItem *item = topLevelItem(row);
    return item->type() == Item::kType ? static_cast<Item *>(item) : nullptr;
}

// Takes effect at the next startEdit; an editor already open is not replaced. A row out of range
// is ignored.
void CListOptionsCtrl::setRowEditor(int row, CListOptionsEditorFactory editor, int valueColumn) {
    if (Item *item = rowItem(row)) {
        item->editor = editor;
        item->valueColumn = valueColumn;
    }
}

// Gives the cell's text, which lags behind an open editor until commitEdit runs. Rows without an
// editor give an empty string.
QString CListOptionsCtrl::valueText(int row) const {
    const Item *item = rowItem(row);
    return item != nullptr && item->editor != nullptr ? item->text(item->valueColumn) : QString();
}

QString CListOptionsCtrl::text(int row, int column) const {
    const QTreeWidgetItem *item = row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
    return item != nullptr ? item->text(column) : QString();
}

int CListOptionsCtrl::selectedRow() const {
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? kNoRow : indexOfTopLevelItem(selected.front());
}

int CListOptionsCtrl::editedRow() const { return editor() != nullptr && m_edited.isValid() ? m_edited.row() : kNoRow; }

// A row that cannot be edited returns before the commit, so the running edit stays open. Starting
// on the row already edited commits it and opens a fresh editor.
void CListOptionsCtrl::startEdit(int row) {
    Item *item = rowItem(row);
    if (item == nullptr || item->editor == nullptr) return;
    commitEdit();
    CListOptionsEditor *editor = item->editor(viewport());
    QWidget *widget = editor->editorWidget();
    widget->setFont(m_editorFont);
    editor->setValueText(item->text(item->valueColumn));
    widget->installEventFilter(this);
    // A pick in the entries' list ends there: Up and Down go on moving through the rows.
    if (auto *combo = qobject_cast<CListOptionsCombo *>(widget)) {
        connect(combo, &CListOptionsCombo::popupClosed, this, [this]() { setFocus(Qt::OtherFocusReason); });
    }
    // The view takes ownership of the widget here; commitEdit gives it up through
    // removeItemWidget.
    setItemWidget(item, item->valueColumn, widget);
    widget->show();
    m_editor = editor;
    m_editorWidget = widget;
    // A persistent index follows the row when others are inserted or removed above it.
    m_edited = QPersistentModelIndex(indexFromItem(item, item->valueColumn));
    m_editedColumn = item->valueColumn;
}

// Copies the state and clears it first, so that a call arriving while the text is set or the
// widget hidden finds no edit to commit twice. Without a running edit it does nothing.
void CListOptionsCtrl::commitEdit() {
    QWidget *widget = m_editorWidget;
    CListOptionsEditor *editor = this->editor();
    QTreeWidgetItem *item = m_edited.isValid() ? itemFromIndex(m_edited) : nullptr;
    const int column = m_editedColumn;
    m_editor = nullptr;
    m_editorWidget = nullptr;
    m_edited = QPersistentModelIndex();
    if (widget == nullptr || editor == nullptr) return;
    // Read before hiding, which takes the focus away from the widget.
    const bool hadFocus = widget->hasFocus();
    if (item != nullptr) item->setText(column, editor->valueText());
    widget->removeEventFilter(this);
    widget->hide();
    if (item != nullptr) {
        removeItemWidget(item, column); // deletes the widget later
    } else {
        widget->deleteLater();
    }
    // Only when the editor had the focus; otherwise a commit would pull it away from another
    // widget.
    if (hadFocus) setFocus();
}

// A row out of range returns before the commit. The commit precedes the change of current row, so
// the old value is stored by the time the notification arrives.
void CListOptionsCtrl::moveTo(int row) {
    QTreeWidgetItem *item = topLevelItem(row);
    if (item == nullptr) return;
    commitEdit();
    setCurrentItem(item);
    scrollToItem(item);
    startEdit(row);
    postNotification();
}

void CListOptionsCtrl::postNotification() {
    if (!m_notify) return;
    // Queued, so receivers run after the current event handler has finished and see the new row
    // selected with its editor open.
    QMetaObject::invokeMethod(
        this, [this]() { emit selectionNotified(); }, Qt::QueuedConnection);
}

// Other buttons and clicks below the rows leave the running edit open. The editor opens after the
// base class has handled the press and moved the selection.
void CListOptionsCtrl::mousePressEvent(QMouseEvent *event) {
    QTreeWidgetItem *hit = itemAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || hit == nullptr) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    commitEdit();
    QTreeWidget::mousePressEvent(event);
    startEdit(indexOfTopLevelItem(hit));
    postNotification();
}

void CListOptionsCtrl::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int current = selectedRow();
        // With nothing selected both keys go to row 0; from row 0, Up gives -1 and is ignored.
        const int target = current == kNoRow ? 0 : current + (event->key() == Qt::Key_Up ? -1 : 1);
        // Past the first or the last row nothing changes, not even the running edit.
        if (target >= 0 && target < rowCount() && target != current) moveTo(target);
        event->accept();
        return;
    }
    // Moves the focus into the open editor; without one the key goes to the base class.
    case Qt::Key_Right:
        if (m_editorWidget != nullptr && m_editorWidget->isVisible()) {
            m_editorWidget->setFocus(Qt::OtherFocusReason);
            event->accept();
            return;
        }
        break;
    default: break;
    }
    QTreeWidget::keyPressEvent(event);
}

// startEdit installs this on each editor. Returning true keeps the event from the drop-down, which
// would otherwise act on it.
bool CListOptionsCtrl::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_editorWidget && qobject_cast<QComboBox *>(m_editorWidget) != nullptr) {
        // Left leaves a drop-down for the list again (in an edit it moves the cursor).
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Left) {
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        // The wheel over a drop-down the user has not entered scrolls the list, it does not
        // change the value under the pointer.
        if (event->type() == QEvent::Wheel && !m_editorWidget->hasFocus()) {
            QCoreApplication::sendEvent(viewport(), event);
            return true;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}
