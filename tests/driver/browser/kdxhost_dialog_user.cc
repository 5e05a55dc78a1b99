// Preloaded into kdxhost by the browse test: once the plug-in's application starts, it answers
// the browser's dialog as a user would (F: Flag, address 17, OK) after printing what it showed.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

void answerDialog() {
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || dialog->objectName() != QStringLiteral("BrowseDialog") || !dialog->isVisible()) return;
        timer->stop();
        auto *resources = dialog->findChild<QComboBox *>(QStringLiteral("resourceList"));
        auto *address = dialog->findChild<QLineEdit *>(QStringLiteral("addressField"));
        std::printf("[dialog] %s | %s | %s | %s\n", qPrintable(dialog->windowTitle()),
                    qPrintable(dialog->findChild<QComboBox *>(QStringLiteral("channelList"))->currentText()),
                    qPrintable(resources->currentText()), qPrintable(address->text()));
        std::fflush(stdout);
        resources->setCurrentIndex(resources->findText(QStringLiteral("F: Flag")));
        address->setText(QStringLiteral("17"));
        emit address->textEdited(address->text());
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    timer->start(10);
}

__attribute__((constructor)) void install() { qAddPreRoutine(answerDialog); }

} // namespace
