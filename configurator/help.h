// The help the program ships: one page, shown in a window of its own and opened at the topic
// of the dialog that asked for it. The window belongs to the window that asked (it stays above
// it and goes with it): a window of its own would be blocked by the modal main window and
// could be neither scrolled nor closed.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;

// The command id of the "Help" buttons.
inline constexpr int kCommandHelp = 57670;

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPage = QStringLiteral("qrc:/help/configurator.html");

    // Shows the help window (one per program) at a topic (an anchor of the page; empty: top),
    // above `owner`'s window (null: the active modal window, if any).
    static CHelpWindow *show(const QString &topic = QString(), QWidget *owner = nullptr);
    // The window while it is open, else null.
    static CHelpWindow *current();
    static void closeHelp();

    QTextBrowser *browser() const { return m_browser; }

private:
    explicit CHelpWindow(QWidget *parent = nullptr);
    QTextBrowser *m_browser;
    static QPointer<CHelpWindow> s_window;
};
