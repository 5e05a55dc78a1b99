// Driving the browser's modal windows without fixed sleeps: a polling timer acts on the next
// modal widget that matches, and screenshots go under the build tree. An application must
// exist when these are called.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kdxtest {

// Runs `action` once on the first visible modal widget for which `match` holds, polling every
// 10 ms for at most ten seconds. The returned flag tells whether it ran.
inline std::shared_ptr<bool> onModal(std::function<bool(QWidget *)> match, std::function<void(QWidget *)> action) {
    auto done = std::make_shared<bool>(false);
    auto *timer = new QTimer(QCoreApplication::instance());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, done, match, action] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool found = modal != nullptr && modal->isVisible() && match(modal);
        if (found || clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            if (found) {
                *done = true;
                action(modal);
            }
        }
    });
    timer->start();
    return done;
}

inline bool isBrowseDialog(QWidget *widget) { return widget->objectName() == QStringLiteral("BrowseDialog"); }

// Grabs a widget to <build>/screenshots/<name>.png and returns the file's path.
inline QString screenshot(QWidget *widget, const QString &name) {
    const char *bin = std::getenv("KDX_BIN_DIR");
    const QString root = bin != nullptr && *bin != '\0' ? QString::fromLocal8Bit(bin) : QDir::currentPath();
    const QString directory = QFileInfo(root + QStringLiteral("/../screenshots")).absoluteFilePath();
    QDir().mkpath(directory);
    const QString path = directory + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

} // namespace kdxtest
