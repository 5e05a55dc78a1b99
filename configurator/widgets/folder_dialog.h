// CFolderDialog: picks a directory, over the toolkit's own (non-native) directory chooser so
// that it behaves the same on every desktop and can be driven by tests.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QString>

class QLabel;

// The chooser proper; it asks before it lets a typed path that does not exist through.
class CFolderChooser : public QFileDialog {
    Q_OBJECT
public:
    explicit CFolderChooser(QWidget *parent = nullptr);
    // True after the user confirmed leaving with a path that does not exist.
    bool leftWithInvalidPath() const { return m_invalid; }
    void accept() override;

private:
    bool m_invalid = false;
};

class CFolderDialog {
public:
    enum Flags : unsigned { OnlyFileSystemDirs = 0x1 };
    // Paths are kept in fields of 260 characters; a longer choice gives no result.
    static constexpr int kMaxPath = 259;

    CFolderDialog(const QString &prompt, const QString &initialFolder, QWidget *parent = nullptr,
                  unsigned flags = OnlyFileSystemDirs);
    ~CFolderDialog();
    CFolderDialog(const CFolderDialog &) = delete;
    CFolderDialog &operator=(const CFolderDialog &) = delete;

    // Runs modally: 1 when a folder was chosen (folderPath() then holds it), 2 otherwise.
    int exec();
    QString folderPath() const { return m_path; }

    // The window while it runs (tests find it as the active modal widget, too).
    QDialog *window() const { return m_window; }
    CFolderChooser *chooser() const { return m_chooser; }

private:
    QDialog *m_window = nullptr;
    CFolderChooser *m_chooser = nullptr;
    QLabel *m_prompt = nullptr;
    QString m_initial;
    QString m_path;
};
