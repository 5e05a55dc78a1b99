// The help window while the main window runs modally, as the program runs it: it stays above
// the main window and takes keys and clicks through the window system, which drops input for
// windows that a modal window blocks.
#include <QScrollBar>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "configurator/help.h"
#include "configurator/main_window.h"
#include "tests/support/qt_environment.h"
#include "ui_main_window.h"
#include "window_fixture.h"

namespace {

class HelpWindowTest : public MainWindowTest {
protected:
    void startModal() {
        useLibrary(library);
        window = std::make_unique<CConfiguratorDlg>();
        ASSERT_TRUE(window->initialize());
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_EQ(QApplication::activeModalWidget(), window.get());
    }
};

TEST_F(HelpWindowTest, F1OpensAHelpWindowThatTakesInputBesideTheModalMainWindow) {
    startModal();
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    CHelpWindow *help = CHelpWindow::current();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_EQ(help->windowHandle()->transientParent(), window->windowHandle()) << "above the main window";

    // A click into the scroll bar's groove pages down; PageUp pages back.
    QScrollBar *bar = help->browser()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QPoint groove = bar->mapTo(help, QPoint(bar->width() / 2, bar->height() - bar->width() - 4));
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, groove);
    ASSERT_TRUE(qttest::waitFor([&] { return bar->value() > 0; }));
    const int paged = bar->value();
    QTest::keyClick(help->windowHandle(), Qt::Key_PageUp);
    EXPECT_TRUE(qttest::waitFor([&] { return bar->value() < paged; }));

    // The main window stays usable meanwhile.
    QCheckBox *option = ui().longAddressing;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      option->mapTo(window.get(), QPoint(8, option->height() / 2)));
    EXPECT_TRUE(option->isChecked());

    // F1 again brings the same window back up; Escape closes it.
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    EXPECT_EQ(CHelpWindow::current(), help);
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(qttest::waitFor([] { return CHelpWindow::current() == nullptr; }));
    EXPECT_TRUE(window->isVisible());
}

} // namespace
