// CRichTextLabel: a passive label that draws a small subset of HTML (see rich_text.h) and
// lets its links be clicked. A link to "app:NAME" is a command of the program: it is sent, as
// a CAppCommandEvent, to the window registered under that name; any other target opens with
// the desktop's default handler. A label with a link takes the focus with Tab; Enter and Space
// then activate its first link.
#pragma once

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

#include "configurator/widgets/rich_text.h"

// A registered command arriving at its window (what the message and its parameter were).
class CAppCommandEvent : public QEvent {
public:
    CAppCommandEvent(int message, int parameter) : QEvent(eventType()), m_message(message), m_parameter(parameter) {}
    static QEvent::Type eventType();
    int message() const { return m_message; }
    int parameter() const { return m_parameter; }

private:
    int m_message;
    int m_parameter;
};

class CRichTextLabel : public QWidget {
    Q_OBJECT
public:
    struct Fragment {
        QString text;
        QRect rect;
        QFont font;
        QColor colour;
        QColor background; // invalid: none
        int link = -1;
    };
    struct Rule {
        int y = 0;
        int size = 2;
        QColor colour;
    };
    struct LinkArea {
        QRect rect;
        QString target;
    };
    struct Layout {
        std::vector<Fragment> fragments;
        std::vector<Rule> rules;
        std::vector<LinkArea> links;
        int height = 0; // of everything laid out, drawn or not
        int widestLine = 0;
    };

    explicit CRichTextLabel(QWidget *parent = nullptr);

    // Parses the mark-up and repaints at once.
    void setText(const QString &markup);
    QString text() const { return m_markup; }
    const richtext::Document &document() const { return m_document; }

    void registerCommand(QObject *window, int message, int parameter, const QString &name);
    void setTextColour(const QColor &colour);
    void setBackgroundColour(const QColor &colour);
    QColor textColour() const { return m_textColour; }
    QColor backgroundColour() const { return m_backgroundColour; }
    void setLabelFont(const QFont &font);

    // Where the targets other than commands go; the desktop's handler unless replaced.
    void setExternalOpener(std::function<bool(const QString &)> opener);

    // The layout for the current size (recomputed when text, fonts or size changed).
    const Layout &layout() const;
    // The link under a point, or -1.
    int linkAt(const QPoint &point) const;
    // Activates a link target as a click does.
    void activate(const QString &target);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The layout of a document for a box of the given size, for any base font and colours.
    static Layout layOut(const richtext::Document &document, const QFont &baseFont, const QColor &textColour, int width,
                         int height);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Command {
        QPointer<QObject> window;
        int message = 0;
        int parameter = 0;
        QString name;
    };

    QString m_markup;
    richtext::Document m_document;
    std::vector<Command> m_commands;
    QColor m_textColour;
    QColor m_backgroundColour;
    std::function<bool(const QString &)> m_opener;
    bool m_overLink = false;
    mutable Layout m_layout;
    mutable bool m_layoutValid = false;
};
