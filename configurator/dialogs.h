// The configurator's small dialogs: driver number, About, library directory, and the channel
// dialogs "Reference settings", "Modem special" and "Add / Edit comment". Each is modal and
// changes nothing outside itself; its owner reads the result after OK.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

class QButtonGroup;
class QPushButton;

namespace Ui {
class CAboutDlg;
class CCommentDlg;
class CDirectoryDlg;
class CDriverNumberDlg;
class CModemDlg;
class CReferenceDlg;
} // namespace Ui

// "Choose KDXLMRxx.INT number" (144): a driver number 1 to 32, 1 when it opens.
class CDriverNumberDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDriverNumberDlg(QWidget *parent = nullptr);
    ~CDriverNumberDlg() override;
    int number() const { return m_number; }
    Ui::CDriverNumberDlg &ui() const { return *m_ui; }
    void accept() override;

private:
    std::unique_ptr<Ui::CDriverNumberDlg> m_ui;
    int m_number = 1;
};

// "About KeloDriverConfigurator" (100).
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
    ~CAboutDlg() override;
    Ui::CAboutDlg &ui() const { return *m_ui; }

private:
    std::unique_ptr<Ui::CAboutDlg> m_ui;
};

// "Choose vektdll to use with this program..." (149): the directory of the communication
// library, from the installed suites found in the registry or typed in.
class CDirectoryDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDirectoryDlg(QWidget *parent = nullptr);
    ~CDirectoryDlg() override;
    // The chosen directory after OK; empty when no choice was checked.
    QString directory() const { return m_result; }
    Ui::CDirectoryDlg &ui() const { return *m_ui; }
    QString suiteDirectory13() const { return m_version13; }
    QString suiteDirectory14() const { return m_version14; }
    void accept() override;

private:
    void choiceChanged();
    void browse();

    std::unique_ptr<Ui::CDirectoryDlg> m_ui;
    QButtonGroup *m_choices = nullptr;
    QString m_version13;
    QString m_version14;
    QString m_result;
};

// "Reference settings" (143): a channel's number and reference character.
class CReferenceDlg : public QDialog {
    Q_OBJECT
public:
    CReferenceDlg(int number, char reference, unsigned station, QWidget *parent = nullptr);
    ~CReferenceDlg() override;
    int number() const { return m_number; }
    // The first character of the reference edit (the zero character when empty).
    char reference() const { return m_reference; }
    Ui::CReferenceDlg &ui() const { return *m_ui; }
    void accept() override;

private:
    std::unique_ptr<Ui::CReferenceDlg> m_ui;
    int m_number;
    char m_reference;
};

// "Modem special" (145): the three modem options of a channel, by their codes.
class CModemDlg : public QDialog {
    Q_OBJECT
public:
    CModemDlg(unsigned sample, unsigned incomingCall, unsigned clockSync, QWidget *parent = nullptr);
    ~CModemDlg() override;
    unsigned sample() const;
    unsigned incomingCall() const;
    unsigned clockSync() const;
    Ui::CModemDlg &ui() const { return *m_ui; }

private:
    std::unique_ptr<Ui::CModemDlg> m_ui;
};

// "Add / Edit comment" (147): one line of at most 80 characters.
class CCommentDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCommentDlg(const QString &comment, QWidget *parent = nullptr);
    ~CCommentDlg() override;
    QString comment() const;
    Ui::CCommentDlg &ui() const { return *m_ui; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void limit();
    std::unique_ptr<Ui::CCommentDlg> m_ui;
};

// The "Help" buttons' command: the shipped help at the topic of the dialog, above `owner`.
void showHelpTopic(const QString &topic, QWidget *owner);
