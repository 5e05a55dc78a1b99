/*
 * Routes each question to the user through one process-wide pointer, falling back to a desktop
 * implementation when nothing is installed. The static shorthand adds the caption and calls the
 * current object's virtual method, so an installed replacement answers those calls as well. The
 * desktop version translates between the answer ids and the message box's own buttons in both
 * directions.
 */
#include "configurator/widgets/prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "configurator/widgets/folder_dialog.h"

namespace {

CPrompter *g_installed = nullptr;

QMessageBox::Icon boxIcon(CPrompter::Icon icon) {
    switch (icon) {
    case CPrompter::Icon::Information: return QMessageBox::Information;
    case CPrompter::Icon::Warning: return QMessageBox::Warning;
    case CPrompter::Icon::Question: return QMessageBox::Question;
    case CPrompter::Icon::Error: return QMessageBox::Critical;
    case CPrompter::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

CPrompter &CPrompter::current() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. An installed prompter has to be uninstalled before it is destroyed, because only its
    // address is held.
    static CDesktopPrompter desktop;
    return g_installed != nullptr ? *g_installed : desktop;
}

void CPrompter::install(CPrompter *prompter) { g_installed = prompter; }

QString CPrompter::applicationCaption() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("KeloDriverConfigurator") : name;
}

int CPrompter::show(QWidget *parent, const QString &text, Icon icon, Buttons buttons, int defaultAnswer) {
    return current().message(parent, text, applicationCaption(), icon, buttons, defaultAnswer);
}

int CDesktopPrompter::message(QWidget *parent, const QString &text, const QString &caption, Icon icon, Buttons buttons,
                              int defaultAnswer) {
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Choice> choices;
    switch (buttons) {
    case Buttons::Ok: choices = {{QMessageBox::Ok, Ok}}; break;
    case Buttons::OkCancel: choices = {{QMessageBox::Ok, Ok}, {QMessageBox::Cancel, Cancel}}; break;
    case Buttons::YesNo: choices = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}}; break;
    case Buttons::YesNoCancel:
        choices = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}};
        break;
    }
    for (const Choice &choice : choices) {
        QPushButton *button = box.addButton(choice.button);
        // No answer has the value 0, so 0 can stand for the first button. A default that is not
        // among the choices leaves the pick to QMessageBox.
        if (choice.answer == defaultAnswer || (defaultAnswer == 0 && &choice == &choices.front())) {
            box.setDefaultButton(button);
        }
    }
    box.exec();
    for (const Choice &choice : choices) {
        // The clicked button is matched by pointer against the ones added above, which turns Qt's
        // button back into the answer id.
        if (box.clickedButton() == box.button(choice.button)) return choice.answer;
    }
    // Closed without a button (Escape, window close): the cancelling answer.
    return buttons == Buttons::YesNo ? No : buttons == Buttons::Ok ? Ok : Cancel;
}

std::optional<QString> CDesktopPrompter::chooseFolder(QWidget *parent, const QString &prompt,
                                                      const QString &initialFolder) {
    CFolderDialog dialog(prompt, initialFolder, parent);
    // A result other than 1 counts as no choice, and the path is then not read.
    if (dialog.exec() != 1) return std::nullopt;
    return dialog.folderPath();
}
