/*
 * Splits a text once into cleaned words, then fills lines with them greedily for whatever box the
 * caller gives. Layout only reads the stored words and alignment, so one paragraph can be laid out
 * again for another size. Widths are measured without a line's trailing space, which the words
 * carry only to join up again.
 */
#include "configurator/widgets/paragraph.h"

CParagraph::CParagraph(const QString &text, Alignment alignment) : m_alignment(alignment) { setText(text); }

void CParagraph::setText(const QString &text) {
    QString flat;
    flat.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r')) continue;
        const QChar next = c == QLatin1Char('\n') ? QLatin1Char(' ') : c;
        // The test looks at what was already kept, so a space made from a line feed merges too: "a
        // \r\n b" becomes "a b".
        if (next == QLatin1Char(' ') && flat.endsWith(QLatin1Char(' '))) continue;
        flat += next;
    }
    m_words.clear();
    QString word;
    for (const QChar c : flat) {
        word += c;
        if (c == QLatin1Char(' ')) {
            m_words.push_back(word);
            word.clear();
        }
    }
    if (!word.isEmpty()) m_words.push_back(word);
}

int CParagraph::lineX(int width, int lineWidth) const {
    switch (m_alignment) {
    // For width 100 and a line of 40, centred text starts at 32 and right-aligned text at 58.
    case Centre: return (width - lineWidth) / 2 + 2;
    case Right: return width - lineWidth - 2;
    case Left: break;
    }
    return 2;
}

std::vector<CParagraph::Line> CParagraph::layout(int width, int height, int lineHeight, const Measure &measure) const {
    std::vector<Line> lines;
    if (lineHeight <= 0) return lines;
    const int maxLines = height / lineHeight;
    if (maxLines <= 0) return lines;

    auto addLine = [&](const QString &text) {
        const QString shown = text;
        Line line;
        line.text = shown;
        line.x = lineX(width, measure(shown.trimmed()));
        line.y = static_cast<int>(lines.size()) * lineHeight;
        lines.push_back(line);
    };

    QString current;
    int index = 0;
    const int count = static_cast<int>(m_words.size());
    while (index < count) {
        const QString candidate = current + m_words[index];
        // An empty line takes its word unmeasured. A word wider than the box thus gets a line of
        // its own, and the loop still advances.
        if (current.isEmpty() || measure(candidate.trimmed()) <= width) {
            current = candidate;
            ++index;
            continue;
        }
        // The line is full. When it is the last one that fits while words remain, it carries
        // the cut mark instead.
        if (static_cast<int>(lines.size()) + 1 == maxLines) break;
        addLine(current);
        current.clear();
    }
    // Empty here means there were no words, as the loop breaks only with a filled line.
    if (current.isEmpty()) return lines;
    if (index >= count) {
        addLine(current);
        return lines;
    }
    // Words remain: drop words from the end until the mark fits.
    QStringList kept = current.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString cut;
    while (!kept.isEmpty()) {
        cut = kept.join(QLatin1Char(' ')) + QStringLiteral("...");
        if (measure(cut) <= width) break;
        kept.removeLast();
        cut.clear();
    }
    // When not even one word fits beside the mark, the mark stands alone.
    addLine(cut.isEmpty() ? QStringLiteral("...") : cut);
    return lines;
}
