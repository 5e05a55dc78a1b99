// A prompter that records every message and answers from a queue (default: the default
// button, or Ok); installed for its lifetime.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "configurator/widgets/prompter.h"

namespace cfgtest {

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
    std::optional<QString> chooseFolder(QWidget *parent, const QString &prompt, const QString &initialFolder) override;

    std::vector<Message> messages;
    std::vector<int> answers;                                // taken from the front
    std::vector<std::optional<QString>> folders;             // taken from the front
    std::vector<std::pair<QString, QString>> folderRequests; // prompt, initial folder
};

} // namespace cfgtest
