// The help the program ships: one page, shown in a window of its own and opened at the topic
// of the dialog that asked for it.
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

    // Shows the help window (one per program) at a topic (an anchor of the page; empty: top).
    static CHelpWindow *show(const QString &topic = QString());
    // The window while it is open, else null.
    static CHelpWindow *current();
    static void closeHelp();

    QTextBrowser *browser() const { return m_browser; }

private:
    explicit CHelpWindow(QWidget *parent = nullptr);
    QTextBrowser *m_browser;
    static QPointer<CHelpWindow> s_window;
};
