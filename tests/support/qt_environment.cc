/*
 * Creates the QApplication before the first test, deletes it after the last, and offers helpers
 * that wait on the event loop. whenModal arms a repeating timer and returns at once, so call it
 * before the code that opens the window: the window's own event loop then fires the timer. The
 * helpers need the application to exist.
 */
#include "tests/support/qt_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "tests/support/bin_dir.h"

namespace qttest {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Set before the QApplication is constructed, which is when Qt picks its platform; a value
        // already in the environment wins over offscreen.
        qputenv("QT_QPA_PLATFORM",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
        // QApplication keeps referring to argc and argv, so both must outlive this function.
        static int argc = 1;
        static char name[] = "configurator_tests";
        static char *argv[] = {name, nullptr};
        m_application = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("KeloDriverConfigurator"));
    }
    void TearDown() override {
        delete m_application;
        m_application = nullptr;
    }

private:
    QApplication *m_application = nullptr;
};

const auto *g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

bool waitFor(const std::function<bool()> &predicate) { return QTest::qWaitFor(predicate, 5000); }

std::shared_ptr<bool> whenModal(const char *className, std::function<void(QWidget *)> action, QWidget *ignore) {
    auto done = std::make_shared<bool>(false);
    auto *timer = new QTimer;
    timer->setInterval(10);
    QPointer<QWidget> skip(ignore);
    const QString wanted = className != nullptr ? QString::fromLatin1(className) : QString();
    QElapsedTimer *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, done, action, skip, wanted, ignore]() {
        QWidget *modal = QApplication::activeModalWidget();
        const bool match = modal != nullptr && modal->isVisible() && modal != ignore &&
                           (wanted.isEmpty() || modal->inherits(wanted.toLatin1().constData()));
        // After ten seconds without a match the timer gives up and the flag stays false.
        if (match || clock->elapsed() > 10000) {
            // Stopped before `action` runs: an action with an event loop of its own would
            // otherwise fire the timer again, with `clock` already deleted.
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (match) {
                *done = true;
                action(modal);
            }
        }
    });
    timer->start();
    return done;
}

void screenshot(QWidget *widget, const QString &name) {
    const QString root = QString::fromStdString(kdxtest::binDir());
    const QString directory = QFileInfo(root + QStringLiteral("/../screenshots")).absoluteFilePath();
    QDir().mkpath(directory);
    widget->grab().save(directory + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace qttest
