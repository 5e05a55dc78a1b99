/*
 * Stands in for the user in tests: each request is logged first, then answered from a queue the
 * test filled beforehand, so the log is complete even when the queues are empty.
 */
#include "recording_prompter.h"

namespace cfgtest {

int RecordingPrompter::message(QWidget *, const QString &text, const QString &caption, Icon icon, Buttons buttons,
                               int defaultAnswer) {
    messages.push_back(Message{text, caption, icon, buttons, defaultAnswer});
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    // Zero means that the caller named no default button.
    if (defaultAnswer != 0) return defaultAnswer;
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Yes : Ok;
}

std::optional<QString> RecordingPrompter::chooseFolder(QWidget *, const QString &prompt, const QString &initialFolder) {
    folderRequests.emplace_back(prompt, initialFolder);
    // An empty queue and a queued nullopt look the same to the caller, but the latter is used up.
    if (folders.empty()) return std::nullopt;
    // The text apart from the flag: a copied optional of a Qt string trips g++ 12's
    // may-be-uninitialised analysis.
    const bool chosen = folders.front().has_value();
    const QString folder = chosen ? *folders.front() : QString();
    folders.erase(folders.begin());
    if (!chosen) return std::nullopt;
    return folder;
}

} // namespace cfgtest
