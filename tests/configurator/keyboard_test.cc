// The main window without a mouse: every button has its Alt+letter, and the "More examples..."
// link is reached with Tab and opened with Enter or Space.
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

#include "configurator/channel_reports.h"
#include "configurator/main_window.h"
#include "configurator/widgets/rich_text_label.h"
#include "tests/support/qt_environment.h"
#include "ui_examples_dialog.h"
#include "ui_main_window.h"
#include "window_fixture.h"

namespace {

class KeyboardTest : public MainWindowTest {
protected:
    void activate() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

// The letter after the single '&' of a text, upper case; 0 without one.
QChar mnemonic(const QString &text) {
    const int at = text.indexOf(QLatin1Char('&'));
    if (at < 0 || at + 1 >= text.size() || text.indexOf(QLatin1Char('&'), at + 1) >= 0) return QChar();
    return text[at + 1].toUpper();
}

TEST_F(KeyboardTest, EveryButtonHasItsOwnAltLetter) {
    startWith(portsFile());
    QSet<QChar> letters;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("?") || button->text() == QStringLiteral("...")) continue;
        const QChar letter = mnemonic(button->text());
        EXPECT_FALSE(letter.isNull()) << button->text().toStdString();
        EXPECT_FALSE(letters.contains(letter)) << button->text().toStdString();
        letters.insert(letter);
    }

    // Alt+M is "Modify..." of the selected row, Alt+T its connection test.
    clickRow(1);
    activate();
    auto modify = qttest::whenModal("vektusr::ConnectionDialog",
                                    [](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    QTest::keyClick(window.get(), Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(qttest::waitFor([&] { return *modify; }));
    activate();
    auto test =
        qttest::whenModal("CTestConnectionDlg", [](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    QTest::keyClick(window.get(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(qttest::waitFor([&] { return *test; }));
}

TEST_F(KeyboardTest, MoreExamplesIsReachedWithTabAndOpenedWithEnterOrSpace) {
    startWith(portsFile());
    clickRow(6);
    activate();
    CRichTextLabel *link = ui().moreExamples;
    for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != link; ++tabs) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), link);
    qttest::screenshot(link, QStringLiteral("more_examples_focused"));
    // The example label beside it has no link and is passed over.
    EXPECT_EQ(ui().example->focusPolicy(), Qt::NoFocus);

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QString first;
        auto done = qttest::whenModal("CExamplesDlg", [&](QWidget *modal) {
            first = static_cast<CExamplesDlg *>(modal)->ui().examples->topLevelItem(0)->text(1);
            static_cast<QDialog *>(modal)->accept();
        });
        QTest::keyClick(link, key);
        EXPECT_TRUE(qttest::waitFor([&] { return *done; })) << key;
        EXPECT_EQ(first, QStringLiteral("006R0023"));
    }
    // Enter on the link did not also press "Open...".
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
