/*
 * Keeps a single help window and passes it between the windows that ask for it. show() creates it
 * or moves it to the asking window, then loads the page at the topic and brings the window to the
 * front; current() and closeHelp() work on the same static pointer.
 */
#include "configurator/help.h"

#include <QApplication>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "configurator/resources.h"

// The page is compiled into a static library: its registration has to be asked for.
static void initHelpResources() { Q_INIT_RESOURCE(configurator); }

// Becomes null by itself when the window is destroyed, which WA_DeleteOnClose brings about after
// closing, so a later show() builds a new one.
QPointer<CHelpWindow> CHelpWindow::s_window;

CHelpWindow::CHelpWindow(QWidget *parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this)) {
    initHelpResources();
    setObjectName(QStringLiteral("CHelpWindow"));
    setWindowTitle(QStringLiteral("KeloDriverConfigurator Help"));
    setWindowIcon(cfg::programIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_browser);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    resize(640, 560);
}

CHelpWindow *CHelpWindow::show(const QString &topic, QWidget *owner) {
    if (owner == nullptr) owner = QApplication::activeModalWidget();
    QWidget *above = owner != nullptr ? owner->window() : nullptr;
    if (s_window.isNull()) {
        s_window = new CHelpWindow(above);
        if (above != nullptr) s_window->move(above->geometry().topLeft() + QPoint(40, 40));
    } else if (s_window->parentWidget() != above) {
        // Only the window that asked last is sure to take input: the help moves to it.
        const QRect geometry = s_window->geometry();
        // setParent() hides the window and can move it, hence the saved geometry and the show()
        // below.
        s_window->setParent(above, Qt::Window);
        s_window->setGeometry(geometry);
    }
    QUrl page(kPage);
    if (!topic.isEmpty()) page.setFragment(topic);
    s_window->m_browser->setSource(page);
    // Qualified because this class's static show() hides QWidget's and would call itself without
    // end.
    s_window->QWidget::show();
    s_window->raise();
    s_window->activateWindow();
    s_window->m_browser->setFocus();
    return s_window.data();
}

CHelpWindow *CHelpWindow::current() { return s_window.data(); }

void CHelpWindow::closeHelp() {
    if (!s_window.isNull()) s_window->close();
}
