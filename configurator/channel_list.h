// CChannelList: the main window's list of channels: ten columns, one row per defined channel,
// kept sorted by the channel number in column 0; the user may drag the columns around.
#pragma once

#include <QTreeWidget>

#include "configurator/channel_view.h"

class CChannelList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CChannelList(QWidget *parent = nullptr);

    // Creates the ten columns (titles, alignment, widths).
    void createColumns();

    // The row of a channel, or null.
    QTreeWidgetItem *rowOf(int number) const;
    // The selected row, or null.
    QTreeWidgetItem *selectedRow() const;
    // The channel number a row stands for (read back from column 0), or -1.
    static int numberOf(const QTreeWidgetItem *row);
    // Inserts a row showing the channel number only.
    QTreeWidgetItem *insertRow(int number);
    // Writes the texts into the row's columns (texts are Latin-1 bytes).
    void setRowTexts(QTreeWidgetItem *row, const cfg::RowTexts &texts);
    // Empties columns first to last of a row.
    static void clearColumns(QTreeWidgetItem *row, int first, int last);

    struct ColumnSpec {
        const char *title;
        Qt::Alignment alignment;
        int width;
    };
    static const ColumnSpec kColumns[cfg::kColumnCount];
    // What the Comment column keeps at least while the list is narrower than all columns.
    static constexpr int kMinimumCommentWidth = 160;

signals:
    // A mouse press in the list, on a row or on the empty space below the rows, or a key that
    // moved the selection.
    void clickedInList();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Narrower than all columns at their full widths, the columns before Comment give up what
    // their titles need beyond their base widths, so that Comment stays in view.
    void fitColumns();
    int m_fullWidths[cfg::kColumnCount] = {};
};
