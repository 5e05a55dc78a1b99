// CListOptionsCtrl: a report list whose rows can carry an inline editor for one cell, the
// row's value column. At most one editor exists at a time, over the value cell of the row
// being edited; committing writes the editor's text into that cell and removes the editor.
// Mouse: a click on a row commits a running edit, selects the row and starts its edit. Keys:
// Up and Down do the same for the next row (never past the first or last), Right gives the
// editor the focus, Left in a drop-down editor gives it back to the list. The list keeps the
// focus while an edit starts, so that the keys go on moving through the rows; it takes the
// focus back when a drop-down's entries close, however the entry was picked.
//
// Editor kinds built here: CListOptionsCombo (drop-down list) with CErrorComboBox and
// CListOptionsBooleanCombo, and CListOptionsEdit (one-line edit).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeWidget>

// What the list needs of an editor: its widget and its text.
class CListOptionsEditor {
public:
    virtual ~CListOptionsEditor() = default;
    virtual QWidget *editorWidget() = 0;
    // The cell's text into the editor (a drop-down list selects the entry equal to it).
    virtual void setValueText(const QString &text) = 0;
    virtual QString valueText() const = 0;
};

// An editor kind: creates an editor as a child of `parent`.
using CListOptionsEditorFactory = CListOptionsEditor *(*)(QWidget *parent);
template <typename Editor>
CListOptionsEditor *createListOptionsEditor(QWidget *parent) {
    return new Editor(parent);
}

// A drop-down list. A text that no entry has leaves nothing selected (its text is then empty).
class CListOptionsCombo : public QComboBox, public CListOptionsEditor {
    Q_OBJECT
public:
    explicit CListOptionsCombo(QWidget *parent = nullptr);
    QWidget *editorWidget() override { return this; }
    void setValueText(const QString &text) override;
    QString valueText() const override { return currentText(); }
    void hidePopup() override;

signals:
    // The entries' list closed, with a choice or without.
    void popupClosed();
};

// "True" and "False".
class CListOptionsBooleanCombo : public CListOptionsCombo {
    Q_OBJECT
public:
    explicit CListOptionsBooleanCombo(QWidget *parent = nullptr);
};

// The error classes: "NO_ERROR", "TEMP_ERROR", "RECOVERY_ERROR", in this order.
class CErrorComboBox : public CListOptionsCombo {
    Q_OBJECT
public:
    explicit CErrorComboBox(QWidget *parent = nullptr);
};

class CListOptionsEdit : public QLineEdit, public CListOptionsEditor {
    Q_OBJECT
public:
    explicit CListOptionsEdit(QWidget *parent = nullptr);
    QWidget *editorWidget() override { return this; }
    void setValueText(const QString &text) override { setText(text); }
    QString valueText() const override { return text(); }
};

class CListOptionsCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kNoRow = -1;
    // The message id the selection notification stands for (WM_APP + 1).
    static constexpr int kSelectionMessage = 32769;

    explicit CListOptionsCtrl(QWidget *parent = nullptr);

    void deleteAllColumns();
    // Appends a column; the width grows to show the whole title.
    void addColumn(const QString &title, Qt::Alignment alignment, int width);
    // Appends a row with its texts; returns its index.
    int addRow(const QStringList &texts);
    void deleteAllRows();
    int rowCount() const { return topLevelItemCount(); }

    // Binds an editor kind to a row; the editor edits column `valueColumn`. A row without one
    // can be selected but not edited.
    void setRowEditor(int row, CListOptionsEditorFactory editor, int valueColumn);
    // The text of a row's value column (empty for a row without an editor or out of range).
    QString valueText(int row) const;
    QString text(int row, int column) const;

    int selectedRow() const;
    // The row being edited, or kNoRow.
    int editedRow() const;
    // The running editor, or null.
    CListOptionsEditor *editor() const { return m_editorWidget != nullptr ? m_editor : nullptr; }

    // Creates the row's editor over its value cell with the cell's text; nothing for a row
    // without an editor. A running edit is committed first.
    void startEdit(int row);
    // Writes the editor's text into the cell and removes the editor.
    void commitEdit();

    // With notification on, selectionNotified() is posted after a key or a click moved the
    // selection.
    void setNotify(bool on) { m_notify = on; }

signals:
    void selectionNotified();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Item;
    Item *rowItem(int row) const;
    void moveTo(int row);
    void postNotification();

    CListOptionsEditor *m_editor = nullptr;
    QPointer<QWidget> m_editorWidget;
    QPersistentModelIndex m_edited;
    int m_editedColumn = 0;
    QFont m_editorFont;
    int m_rowHeight = 0;
    bool m_notify = false;
};
