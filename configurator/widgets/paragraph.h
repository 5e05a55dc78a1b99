// CParagraph: a description text split into words and laid out into lines of a given width,
// the last line that fits cut with "..." when the text is taller than its box. Measuring is
// the caller's, so the rule can be checked without a display.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CParagraph {
public:
    enum Alignment { Left = 0, Centre = 1, Right = 2 };

    struct Line {
        QString text;
        int x = 0; // offset from the box's left edge
        int y = 0; // offset from the box's top edge
    };

    explicit CParagraph(const QString &text = QString(), Alignment alignment = Left);

    // Line feeds become spaces, carriage returns go, runs of spaces shrink to one; the words
    // keep their trailing space.
    void setText(const QString &text);
    void setAlignment(Alignment alignment) { m_alignment = alignment; }
    Alignment alignment() const { return m_alignment; }
    const QStringList &words() const { return m_words; }

    using Measure = std::function<int(const QString &)>;
    // The lines that fit into width x height, lineHeight apart.
    std::vector<Line> layout(int width, int height, int lineHeight, const Measure &measure) const;

private:
    int lineX(int width, int lineWidth) const;

    QStringList m_words;
    Alignment m_alignment = Left;
};
