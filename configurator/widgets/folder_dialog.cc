#include "configurator/widgets/folder_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include "configurator/widgets/prompter.h"

CFolderChooser::CFolderChooser(QWidget *parent) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ShowDirsOnly, true);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, tr("Choose"));
}

void CFolderChooser::accept() {
    const QStringList chosen = selectedFiles();
    const QString path = chosen.isEmpty() ? QString() : chosen.front();
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isDir()) {
        QFileDialog::accept();
        return;
    }
    const int answer = CPrompter::current().message(this, QStringLiteral("The path entered is not valid! Continue ?"),
                                                    CPrompter::applicationCaption(), CPrompter::Icon::Question,
                                                    CPrompter::Buttons::YesNo, CPrompter::No);
    if (answer == CPrompter::Yes) {
        // The chooser closes, but a path that names no directory is no result.
        m_invalid = true;
        QDialog::reject();
    }
}

CFolderDialog::CFolderDialog(const QString &prompt, const QString &initialFolder, QWidget *parent,
                             unsigned /*flags: only file-system directories exist here*/)
    : m_initial(initialFolder) {
    m_window = new QDialog(parent);
    m_window->setWindowTitle(prompt.isEmpty() ? QStringLiteral("Choose folder") : prompt);
    m_window->setObjectName(QStringLiteral("CFolderDialog"));
    auto *layout = new QVBoxLayout(m_window);
    m_prompt = new QLabel(prompt, m_window);
    QFont bold = m_prompt->font();
    bold.setBold(true);
    m_prompt->setFont(bold);
    m_prompt->setVisible(!prompt.isEmpty());
    layout->addWidget(m_prompt);
    m_chooser = new CFolderChooser(m_window);
    // Embedded as a plain child: its buttons end the outer window.
    m_chooser->setWindowFlags(Qt::Widget);
    layout->addWidget(m_chooser);
    QObject::connect(m_chooser, &QDialog::finished, m_window, &QDialog::done);
    m_window->resize(640, 420);
}

CFolderDialog::~CFolderDialog() { delete m_window; }

int CFolderDialog::exec() {
    m_path.clear();
    // Without a usable initial folder the chooser opens at the working directory, not at
    // whatever folder an earlier chooser of the process visited.
    m_chooser->setDirectory(!m_initial.isEmpty() && QFileInfo(m_initial).isDir() ? m_initial : QDir::currentPath());
    m_chooser->show();
    const int result = m_window->exec();
    if (result != QDialog::Accepted || m_chooser->leftWithInvalidPath()) return 2;
    const QStringList chosen = m_chooser->selectedFiles();
    if (chosen.isEmpty()) return 2;
    const QFileInfo info(chosen.front());
    // Only an existing directory of the file system is a result.
    if (!info.isDir()) return 2;
    const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
    if (path.size() > kMaxPath) return 2;
    m_path = path;
    return 1;
}
