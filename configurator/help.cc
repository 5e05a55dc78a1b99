#include "configurator/help.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "configurator/resources.h"

// The page is compiled into a static library: its registration has to be asked for.
static void initHelpResources() { Q_INIT_RESOURCE(configurator); }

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
    resize(640, 560);
}

CHelpWindow *CHelpWindow::show(const QString &topic) {
    if (s_window.isNull()) s_window = new CHelpWindow;
    QUrl page(kPage);
    if (!topic.isEmpty()) page.setFragment(topic);
    s_window->m_browser->setSource(page);
    s_window->QWidget::show();
    s_window->raise();
    s_window->activateWindow();
    return s_window.data();
}

CHelpWindow *CHelpWindow::current() { return s_window.data(); }

void CHelpWindow::closeHelp() {
    if (!s_window.isNull()) s_window->close();
}
