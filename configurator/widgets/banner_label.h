// CBannerLabel: the header of a dialog: an icon, a bold title and a word-wrapped description
// on a plain background inside a sunken frame.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include "configurator/widgets/paragraph.h"

class CBannerLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultLeftMargin = 50;
    static constexpr int kDefaultTopMargin = 5;
    static constexpr int kIconOffset = 5;

    explicit CBannerLabel(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setDescription(const QString &description);
    // A null pixmap removes the icon.
    void setIcon(const QPixmap &icon);
    void setLeftMargin(int margin);
    void setTopMargin(int margin);
    void setBackgroundColour(const QColor &colour);
    void setTextColour(const QColor &colour);

    QString title() const { return m_title; }
    const CParagraph &paragraph() const { return m_paragraph; }
    bool hasIcon() const { return !m_icon.isNull(); }
    int leftMargin() const { return m_leftMargin; }
    int topMargin() const { return m_topMargin; }
    QColor backgroundColour() const { return m_background; }
    QColor textColour() const { return m_text; }

    // The description lines as the last paint laid them out (tests read them).
    std::vector<CParagraph::Line> descriptionLines() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect descriptionRect() const;

    QString m_title;
    CParagraph m_paragraph;
    QPixmap m_icon;
    QFont m_titleFont;
    QFont m_textFont;
    int m_leftMargin = kDefaultLeftMargin;
    int m_topMargin = kDefaultTopMargin;
    QColor m_background;
    QColor m_text;
};
