// KeloDriverConfigurator: runs the main window modally and ends when it closes.
#include <QApplication>

#include "configurator/main_window.h"
#include "configurator/resources.h"

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KeloDriverConfigurator"));
    QApplication::setApplicationVersion(QStringLiteral("1.3.0.145"));
    QApplication::setWindowIcon(cfg::programIcon());
    CConfiguratorDlg window;
    if (!window.initialize()) return 0;
    window.exec();
    return 0;
}
