// Message boxes and folder choices go through one replaceable object, so that dialogs can be
// driven without a person in front of them (tests install their own prompter).
#pragma once

#include <QString>
#include <optional>

class QWidget;

class CPrompter {
public:
    enum class Icon { None, Information, Warning, Question, Error };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    // The answers keep the Windows button ids, which is what callers compare against.
    enum Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

    virtual ~CPrompter() = default;

    // A modal message box. defaultAnswer names the button that Enter presses; 0 takes the
    // first button.
    virtual int message(QWidget *parent, const QString &text, const QString &caption, Icon icon, Buttons buttons,
                        int defaultAnswer) = 0;

    // The folder chooser: the chosen directory, or nothing when the user cancelled or chose
    // nothing usable.
    virtual std::optional<QString> chooseFolder(QWidget *parent, const QString &prompt,
                                                const QString &initialFolder) = 0;

    // The prompter in use; the desktop one unless another was installed.
    static CPrompter &current();
    // Installs a prompter (not owned); nullptr returns to the desktop one.
    static void install(CPrompter *prompter);

    // Caption of the plain message boxes: the application's name.
    static QString applicationCaption();

    // Shorthands over current().
    static int show(QWidget *parent, const QString &text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
                    int defaultAnswer = 0);
};

// QMessageBox and CFolderDialog.
class CDesktopPrompter : public CPrompter {
public:
    int message(QWidget *parent, const QString &text, const QString &caption, Icon icon, Buttons buttons,
                int defaultAnswer) override;
    std::optional<QString> chooseFolder(QWidget *parent, const QString &prompt, const QString &initialFolder) override;
};
