// The windows at the size they open with, on a screen of 1024 x 768 (the smallest in use): what
// a user needs to read is in view without resizing or scrolling sideways.
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "configurator/error_settings.h"
#include "configurator/main_window.h"
#include "configurator/widgets/list_options.h"
#include "tests/support/qt_environment.h"
#include "ui_main_window.h"
#include "ui_status_errors_dialog.h"
#include "window_fixture.h"

namespace {

class DefaultSizeTest : public MainWindowTest {};

// How much of a column the list shows without scrolling.
int shownWidth(const QTreeView &list, int column) {
    const int left = list.header()->sectionViewportPosition(column);
    const int right = std::min(left + list.columnWidth(column), list.viewport()->width());
    return std::max(0, right - std::max(left, 0));
}

TEST_F(DefaultSizeTest, TheMainWindowFitsTheScreenAndShowsTheCommentColumn) {
    directory.write("KDXLMR01.INT", portsFile());
    useLibrary(library);
    window = std::make_unique<CConfiguratorDlg>();
    ASSERT_TRUE(window->initialize());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect screen = window->screen()->availableGeometry();

    ASSERT_EQ(screen.width(), 1024);
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
    EXPECT_GE(shownWidth(*list(), cfg::ColumnComment), CChannelList::kMinimumCommentWidth);
    // Every column still shows the start of its title, whole in its tooltip.
    for (int column = 0; column < cfg::kColumnCount; ++column) {
        EXPECT_GT(shownWidth(*list(), column), 20) << column;
        const QString title = QString::fromLatin1(CChannelList::kColumns[column].title);
        const QString shown = list()->headerItem()->text(column);
        EXPECT_TRUE(shown == title || (shown.endsWith(QChar(0x2026)) && title.startsWith(shown.chopped(1))))
            << shown.toStdString();
        EXPECT_EQ(list()->headerItem()->toolTip(column), title);
    }

    qttest::screenshot(window.get(), QStringLiteral("main_window"));
}

TEST_F(DefaultSizeTest, TheStatusDialogShowsEveryDescriptionWhole) {
    cfg::ErrorTable table = cfg::defaultErrorTable();
    CStatusErrorsDlg dialog(table);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CListOptionsCtrl &list = *dialog.ui().list;
    const int column = CStatusErrorsDlg::kDescriptionColumn;
    EXPECT_LE(dialog.width(), dialog.screen()->availableGeometry().width());
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << "no column out of view";
    const QFontMetrics metrics(list.font());
    for (int row = 0; row < list.rowCount(); ++row) {
        EXPECT_LE(metrics.horizontalAdvance(list.text(row, column)), shownWidth(list, column) - 6)
            << list.text(row, column).toStdString();
    }
    qttest::screenshot(&dialog, QStringLiteral("status_errors_dialog"));
}

} // namespace
