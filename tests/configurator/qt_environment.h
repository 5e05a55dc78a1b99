// A QApplication for the whole test program (offscreen platform), and small helpers for
// driving modal windows without fixed sleeps.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>
#include <optional>
#include <vector>

#include "configurator/widgets/prompter.h"

// Readable QString values in assertion messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace cfgtest {

// Polls (processing events) until the predicate holds; false after five seconds.
bool waitFor(const std::function<bool()> &predicate);

// Runs `action` on the next modal widget of the given class (or any class when empty) that
// is not `ignore`, as soon as it is shown. The returned flag tells whether it ran.
std::shared_ptr<bool> whenModal(const char *className, std::function<void(QWidget *)> action,
                                QWidget *ignore = nullptr);

// Grabs a widget to <build>/screenshots/<name>.png.
void screenshot(QWidget *widget, const QString &name);

// A prompter that records every message and answers from a queue (default: the default
// button, or Ok).
class RecordingPrompter : public CPrompter {
public:
    struct Message {
        QString text;
        QString caption;
        Icon icon;
        Buttons buttons;
        int defaultAnswer;
    };
    RecordingPrompter() { CPrompter::install(this); }
    ~RecordingPrompter() override { CPrompter::install(nullptr); }

    int message(QWidget *parent, const QString &text, const QString &caption, Icon icon, Buttons buttons,
                int defaultAnswer) override;
    std::optional<QString> chooseFolder(QWidget *parent, const QString &prompt,
                                        const QString &initialFolder) override;

    std::vector<Message> messages;
    std::vector<int> answers;                      // taken from the front
    std::vector<std::optional<QString>> folders;   // taken from the front
    std::vector<std::pair<QString, QString>> folderRequests; // prompt, initial folder
};

} // namespace cfgtest
