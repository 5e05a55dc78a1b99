// The property list: where its editor appears, when edits start and commit, and what the mouse
// and the keys do, on a shown list of four rows (the third without an editor).
#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "configurator/widgets/list_options.h"
#include "tests/support/qt_environment.h"

namespace {

class ListOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.addColumn(QStringLiteral("Error code"), Qt::AlignLeft, 120);
        list.addColumn(QStringLiteral("Description"), Qt::AlignLeft, 200);
        list.addColumn(QStringLiteral("Return value"), Qt::AlignLeft, 130);
        for (const char *name : {"TMX_OK", "TMX_NAK", "NO_EDITOR", "TMX_NORESP"}) {
            list.addRow({QString::fromLatin1(name), QStringLiteral("text"),
                         QString::fromLatin1(std::string_view(name) == "TMX_OK"       ? "NO_ERROR"
                                             : std::string_view(name) == "TMX_NORESP" ? "RECOVERY_ERROR"
                                                                                      : "TEMP_ERROR")});
        }
        for (const int row : {0, 1, 3}) list.setRowEditor(row, &createListOptionsEditor<CErrorComboBox>, 2);
        list.resize(500, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    QRect cell(int row, int column) { return list.visualRect(list.model()->index(row, column)); }
    void click(int row, int column = 0) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell(row, column).center());
    }
    void key(Qt::Key k) { QTest::keyClick(&list, k); }
    QComboBox *combo() { return dynamic_cast<QComboBox *>(list.editor()); }
    QStringList values() {
        QStringList texts;
        for (int row = 0; row < list.rowCount(); ++row) texts.push_back(list.text(row, 2));
        return texts;
    }

    CListOptionsCtrl list;
};

} // namespace

TEST_F(ListOptionsTest, AClickStartsTheEditOverTheValueCellWithTheCellsText) {
    click(1);
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(list.editedRow(), 1);
    QComboBox *box = combo();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(dynamic_cast<CErrorComboBox *>(box), nullptr);
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) entries.push_back(box->itemText(i));
    EXPECT_EQ(entries, (QStringList{"NO_ERROR", "TEMP_ERROR", "RECOVERY_ERROR"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("TEMP_ERROR"));
    EXPECT_EQ(box->geometry(), cell(1, 2));
    EXPECT_EQ(box->font(), list.font());
    EXPECT_TRUE(box->isVisible());

    // A row without an editor is selected, not edited.
    click(2);
    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(list.editedRow(), CListOptionsCtrl::kNoRow);
    EXPECT_EQ(list.editor(), nullptr);
    EXPECT_EQ(list.valueText(2), QString());
}

TEST_F(ListOptionsTest, AChoiceIsCommittedWhenTheSelectionMoves) {
    click(0);
    QPointer<QComboBox> first = combo();
    ASSERT_NE(first, nullptr);
    first->setCurrentText(QStringLiteral("TEMP_ERROR"));
    EXPECT_EQ(list.valueText(0), QStringLiteral("NO_ERROR")); // not before the commit

    click(3);
    EXPECT_EQ(list.valueText(0), QStringLiteral("TEMP_ERROR"));
    EXPECT_EQ(list.editedRow(), 3);
    EXPECT_TRUE(qttest::waitFor([&] { return first.isNull(); })); // one editor at a time

    // The keys commit the same way.
    combo()->setCurrentText(QStringLiteral("NO_ERROR"));
    key(Qt::Key_Up);
    EXPECT_EQ(values(), (QStringList{"TEMP_ERROR", "TEMP_ERROR", "TEMP_ERROR", "NO_ERROR"}));

    // A commit writes what the editor holds, and ends the edit.
    list.commitEdit();
    EXPECT_EQ(list.editor(), nullptr);
    EXPECT_EQ(list.editedRow(), CListOptionsCtrl::kNoRow);
    EXPECT_EQ(list.selectedRow(), 2);
}

TEST_F(ListOptionsTest, UpAndDownStepThroughTheRowsButNotPastTheEnds) {
    click(0);
    list.setFocus();
    CListOptionsEditor *atTop = list.editor();
    key(Qt::Key_Up);
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(list.editor(), atTop); // nothing changed, not even the edit

    const int expectedEdit[] = {1, CListOptionsCtrl::kNoRow, 3};
    for (int row = 1; row <= 3; ++row) {
        key(Qt::Key_Down);
        EXPECT_EQ(list.selectedRow(), row);
        EXPECT_EQ(list.editedRow(), expectedEdit[row - 1]);
        EXPECT_TRUE(list.hasFocus()) << row; // the list keeps the keys
    }
    CListOptionsEditor *atBottom = list.editor();
    key(Qt::Key_Down);
    EXPECT_EQ(list.selectedRow(), 3);
    EXPECT_EQ(list.editor(), atBottom);

    // The wheel over a drop-down that has no focus leaves its value alone.
    QWheelEvent wheel(QPointF(5, 5), combo()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(combo(), &wheel);
    EXPECT_EQ(combo()->currentText(), QStringLiteral("RECOVERY_ERROR"));

    // Right hands the focus to the editor, Left in a drop-down gives it back.
    key(Qt::Key_Right);
    EXPECT_TRUE(combo()->hasFocus());
    QTest::keyClick(combo(), Qt::Key_Left);
    EXPECT_TRUE(list.hasFocus());

    // Without an editor Right is the list's own.
    key(Qt::Key_Up);
    ASSERT_EQ(list.editor(), nullptr);
    key(Qt::Key_Right);
    EXPECT_TRUE(list.hasFocus());
    EXPECT_EQ(list.selectedRow(), 2);
}

TEST_F(ListOptionsTest, TheSelectionNotificationIsPostedOnlyWhenSwitchedOn) {
    QSignalSpy notified(&list, &CListOptionsCtrl::selectionNotified);
    click(0);
    key(Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(notified.count(), 0);

    list.setNotify(true);
    key(Qt::Key_Down);
    EXPECT_EQ(notified.count(), 0); // posted, not sent
    EXPECT_TRUE(qttest::waitFor([&] { return notified.count() == 1; }));
    click(0);
    EXPECT_TRUE(qttest::waitFor([&] { return notified.count() == 2; }));
    key(Qt::Key_Up); // the first row: the selection does not move
    QCoreApplication::processEvents();
    EXPECT_EQ(notified.count(), 2);
}

TEST_F(ListOptionsTest, RowsGoingWhileEditedTakeTheirEditorAlong) {
    click(3);
    QPointer<QWidget> editor = list.editor()->editorWidget();
    delete list.topLevelItem(3);
    EXPECT_EQ(list.editor(), nullptr);
    EXPECT_EQ(list.editedRow(), CListOptionsCtrl::kNoRow);
    list.commitEdit(); // nothing left to commit
    EXPECT_TRUE(qttest::waitFor([&] { return editor.isNull(); }));

    click(1);
    list.deleteAllColumns();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.columnCount(), 0);
    EXPECT_EQ(list.editor(), nullptr);
    list.addColumn(QStringLiteral("Name"), Qt::AlignLeft, 50);
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("Name"));
}

namespace {

struct EditorKindCase {
    const char *kind;
    CListOptionsEditorFactory factory;
    QString cell;
    QString shown; // the editor's text when the edit starts
    std::function<void(QWidget *)> edit;
    QString committed;
};

} // namespace

TEST_F(ListOptionsTest, EditorKinds) {
    const EditorKindCase cases[] = {
        {"boolean", &createListOptionsEditor<CListOptionsBooleanCombo>, QStringLiteral("False"),
         QStringLiteral("False"), [](QWidget *w) { static_cast<QComboBox *>(w)->setCurrentIndex(0); },
         QStringLiteral("True")},
        {"edit", &createListOptionsEditor<CListOptionsEdit>, QStringLiteral("old"), QStringLiteral("old"),
         [](QWidget *w) {
             static_cast<QLineEdit *>(w)->selectAll();
             QTest::keyClicks(w, QStringLiteral("typed"));
         },
         QStringLiteral("typed")},
        // A drop-down list shows no entry for a text it lacks, and commits its own text.
        {"unknown class", &createListOptionsEditor<CErrorComboBox>, QStringLiteral("temp_error"), QString(),
         [](QWidget *) {}, QString()},
    };
    for (const EditorKindCase &c : cases) {
        list.topLevelItem(1)->setText(2, c.cell);
        list.setRowEditor(1, c.factory, 2);
        click(1);
        ASSERT_NE(list.editor(), nullptr) << c.kind;
        EXPECT_EQ(list.editor()->valueText(), c.shown) << c.kind;
        c.edit(list.editor()->editorWidget());
        list.commitEdit();
        EXPECT_EQ(list.valueText(1), c.committed) << c.kind;
    }
}
