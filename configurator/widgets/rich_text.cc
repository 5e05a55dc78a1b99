/*
 * Turns mark-up into a flat list of items in one pass from left to right. Entities are first
 * hidden as two-character escapes, then a parser alternates between tags, which change a running
 * style and link, and text, which is stored with a copy of that state. Escapes become characters
 * again only once a piece has been cut out, so they can't be taken for mark-up. The colour and
 * number helpers turn bad input into a default or a clamped value instead of failing.
 */
#include "configurator/widgets/rich_text.h"

#include <algorithm>
#include <cctype>

namespace richtext {

// The position in this table is the escape code, in both directions. Escaped text holds codes 2 to
// 14, which include those of tab, line feed and carriage return: "&para;" at index 8 becomes code
// 10.
const std::array<Entity, kEntityCount> kEntities = {{
    {"&amp;", u'&'},
    {"&bull;", u'\u2022'}, // 0x95
    {"&copy;", u'\u00A9'},
    {"&euro;", u'\u20AC'}, // 0x80
    {"&gt;", u'>'},
    {"&iquest;", u'\u00BF'},
    {"&lt;", u'<'},
    // Drawn as a space; being no plain space, the word wrap keeps it with its neighbours.
    {"&nbsp;", u'\u00A0'},
    {"&para;", u'\u00B6'},
    {"&pound;", u'\u00A3'},
    {"&quot;", u'"'},
    {"&reg;", u'\u00AE'},
    {"&trade;", u'\u2122'}, // 0x99
}};

QString escapeEntities(const QString &text) {
    QString result = text;
    // Must come before the replacements: afterwards a 0x01 from the input could not be told from a
    // real escape.
    result.remove(kEscape);
    for (int i = 0; i < kEntityCount; ++i) {
        const QString name = QString::fromLatin1(kEntities[i].name.data(), static_cast<int>(kEntities[i].name.size()));
        const QString escape = QString(kEscape) + QChar(kFirstEntityCode + i);
        // The result holds no '&', so nothing is decoded twice: "&amp;lt;" ends up as the text
        // "&lt;". Names match in exact case, and "&AMP;" stays as it is.
        result.replace(name, escape);
    }
    return result;
}

QString unescapeEntities(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != kEscape) {
            result += text[i];
            continue;
        }
        if (i + 1 < text.size()) {
            const int index = text[i + 1].unicode() - kFirstEntityCode;
            // A pair with an unknown code vanishes whole, and so does an escape at the very end of
            // the text.
            if (index >= 0 && index < kEntityCount) result += QChar(kEntities[index].character);
            ++i;
        }
    }
    return result;
}

std::optional<QColor> colourByName(const QString &name) {
    // The comparison is exact after this, so names in the colour table must be lower case to be
    // found.
    const QString wanted = name.trimmed().toLower();
    for (const NamedColour &colour : namedColours()) {
        if (wanted == QLatin1String(colour.name.data(), static_cast<int>(colour.name.size()))) {
            return QColor::fromRgb(colour.value);
        }
    }
    return std::nullopt;
}

namespace {

// Leading blanks, an optional sign and digits; 0 without digits.
int leadingInt(const QString &text) {
    int i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Capping at each digit keeps the next multiplication small, so a digit string of any
        // length can't overflow.
        if (value > 1000000) value = 1000000; // far beyond any colour or size
    }
    return static_cast<int>(negative ? -value : value);
}

int colourPart(const QString &text) { return std::clamp(leadingInt(text), 0, 255); }

} // namespace

QColor parseColour(const QString &colourText) {
    if (colourText.contains(QLatin1Char(','))) {
        const QStringList parts = colourText.split(QLatin1Char(','));
        // value() yields an empty string for a missing part, which reads as 0, and parts after the
        // third are ignored. "300,-5" becomes 255, 0, 0.
        return QColor(colourPart(parts.value(0)), colourPart(parts.value(1)), colourPart(parts.value(2)));
    }
    if (colourText.contains(QLatin1Char('#'))) {
        if (colourText.size() != 7 || colourText[0] != QLatin1Char('#')) return QColor(Qt::black);
        bool ok = false;
        const uint rgb = colourText.mid(1).toUInt(&ok, 16);
        for (int i = 1; i < 7; ++i) {
            // toUInt alone would also take a sign or a "0x" prefix, as in "#0x12ab", so each of
            // the six characters must be a hex digit.
            if (!isxdigit(colourText[i].toLatin1())) ok = false;
        }
        return ok ? QColor::fromRgb(rgb) : QColor(Qt::black);
    }
    return colourByName(colourText).value_or(QColor(Qt::black));
}

std::optional<QString> commandName(const QString &target) {
    QString rest;
    if (target.startsWith(QLatin1String("APP:"), Qt::CaseInsensitive)) {
        rest = target.mid(4);
    } else if (target.startsWith(QLatin1String("\"APP:"), Qt::CaseInsensitive)) {
        rest = target.mid(5);
    } else {
        return std::nullopt;
    }
    while (rest.startsWith(QLatin1Char('"'))) rest.remove(0, 1);
    while (rest.endsWith(QLatin1Char('"'))) rest.chop(1);
    // The name keeps its case and may be empty: "app:" gives an empty name, not nothing.
    return rest;
}

namespace {

// Serves for one run only, because run() moves the finished document out.
class Parser {
public:
    explicit Parser(const QString &markup) : m_text(escapeEntities(markup)) {}

    Document run() {
        int pos = 0;
        while (pos < m_text.size()) {
            if (m_text[pos] == QLatin1Char('<')) {
                const int next = tag(pos);
                // An unchanged position means the '<' opened no known tag. The text search below
                // then starts one character further on, so the loop advances: "a < b<B>" gives the
                // texts "a " and "< b" before the tag.
                if (next > pos) {
                    pos = next;
                    continue;
                }
            }
            // Plain text up to the next '<' (an unknown tag's '<' is part of it).
            int end = m_text.indexOf(QLatin1Char('<'), pos + 1);
            if (end < 0) end = m_text.size();
            text(m_text.mid(pos, end - pos));
            pos = end;
        }
        return std::move(m_document);
    }

private:
    bool at(int pos, QLatin1String token) const {
        return QStringView(m_text).mid(pos).startsWith(token, Qt::CaseInsensitive);
    }
    // Where the tag starting at pos ends (one past its '>'), or the end of the text.
    int close(int pos) const {
        const int end = m_text.indexOf(QLatin1Char('>'), pos);
        // A tag that is never closed takes the rest of the text with it.
        return end < 0 ? m_text.size() : end + 1;
    }

    static void down(int &counter) {
        if (counter > 0) --counter;
    }

    // Consumes the tag at pos and returns the position after it; pos when it is no tag.
    int tag(int pos) {
        struct Simple {
            QLatin1String token;
            int Style::*counter;
            int delta;
        };
        static const Simple simple[] = {
            {QLatin1String("<B>"), &Style::bold, 1},           {QLatin1String("</B>"), &Style::bold, -1},
            {QLatin1String("<I>"), &Style::italic, 1},         {QLatin1String("</I>"), &Style::italic, -1},
            {QLatin1String("<U>"), &Style::underline, 1},      {QLatin1String("</U>"), &Style::underline, -1},
            {QLatin1String("<STRIKE>"), &Style::strikeOut, 1}, {QLatin1String("</STRIKE>"), &Style::strikeOut, -1},
            {QLatin1String("<SUB>"), &Style::subscript, 1},    {QLatin1String("</SUB>"), &Style::subscript, -1},
            {QLatin1String("<SUP>"), &Style::superscript, 1},  {QLatin1String("</SUP>"), &Style::superscript, -1},
        };
        // The tokens include their '>', so "<BR>" is not mistaken for "<B>", and "<B >" stays
        // text.
        for (const Simple &entry : simple) {
            if (!at(pos, entry.token)) continue;
            if (entry.delta > 0) {
                ++(m_style.*entry.counter);
            } else {
                // Stopping at 0 keeps a stray closing tag from cancelling a later opening one.
                down(m_style.*entry.counter);
            }
            return pos + entry.token.size();
        }
        struct Sized {
            QLatin1String token;
            int delta;
        };
        static const Sized sized[] = {
            {QLatin1String("<BIG>"), 1},
            {QLatin1String("</BIG>"), -1},
            {QLatin1String("<SMALL>"), -1},
            {QLatin1String("</SMALL>"), 1},
        };
        for (const Sized &entry : sized) {
            if (!at(pos, entry.token)) continue;
            // This sum has no lower limit, since "<SMALL>" has to take it below 0.
            m_style.sizeSteps += entry.delta;
            return pos + entry.token.size();
        }
        // Also ends the typeface of an open "<CODE>", but leaves the bold-like counters and the
        // "<BIG>" steps alone.
        if (at(pos, QLatin1String("</FONT>"))) {
            m_style.textColour.reset();
            m_style.backgroundColour.reset();
            m_style.face.clear();
            m_style.sizeIncrease = 0;
            return pos + 7;
        }
        if (at(pos, QLatin1String("<CODE>"))) {
            m_style.face = QStringLiteral("Courier New");
            return pos + 6;
        }
        if (at(pos, QLatin1String("</CODE>"))) {
            m_style.face.clear();
            return pos + 7;
        }
        if (at(pos, QLatin1String("<BR>"))) {
            lineBreak();
            return pos + 4;
        }
        if (at(pos, QLatin1String("</A>"))) {
            // Only later runs lose the link. The target stays in the list because earlier items
            // refer to it by index.
            m_link = -1;
            return pos + 4;
        }
        if (at(pos, QLatin1String("<A HREF="))) {
            const int start = pos + 8;
            const int end = close(start);
            const int targetEnd =
                end > start && end <= m_text.size() && m_text[end - 1] == QLatin1Char('>') ? end - 1 : end;
            // The closing '>' is left out, while quotes around the target stay in, which is why
            // commandName() accepts them. An escaped "&gt;" in the target does not end the tag. A
            // second link opened before "</A>" simply takes over.
            m_document.links.push_back(unescapeEntities(m_text.mid(start, targetEnd - start)));
            m_link = static_cast<int>(m_document.links.size()) - 1;
            return end;
        }
        // The next character has to be a space or '>', so that a longer name such as "<FONTS>"
        // stays text.
        if (at(pos, QLatin1String("<FONT")) && pos + 5 < m_text.size() &&
            (m_text[pos + 5] == QLatin1Char(' ') || m_text[pos + 5] == QLatin1Char('>'))) {
            return font(pos + 5);
        }
        if (at(pos, QLatin1String("<HR")) && pos + 3 < m_text.size() &&
            (m_text[pos + 3] == QLatin1Char(' ') || m_text[pos + 3] == QLatin1Char('>'))) {
            const int end = close(pos);
            const QString inside = m_text.mid(pos + 3, end - pos - 3);
            int size = 2;
            const int sizeAt = inside.indexOf(QLatin1String("SIZE="), 0, Qt::CaseInsensitive);
            if (sizeAt >= 0) {
                QString value = inside.mid(sizeAt + 5);
                value.remove(QLatin1Char('"'));
                // The value may still carry the rest of the tag: for "<HR SIZE=4>" it is "4>", and
                // reading stops at the '>'. A size without digits gives 0, not the default 2.
                size = std::clamp(leadingInt(value), 0, 100);
            }
            Item rule;
            rule.kind = Item::Kind::Rule;
            rule.ruleSize = size;
            rule.style = m_style;
            m_document.items.push_back(rule);
            return end;
        }
        return pos;
    }

    // The attributes of <FONT ...>, from just after the tag name.
    int font(int pos) {
        while (pos < m_text.size()) {
            while (pos < m_text.size() && m_text[pos] == QLatin1Char(' ')) ++pos;
            if (pos >= m_text.size()) break;
            if (m_text[pos] == QLatin1Char('>')) return pos + 1;
            int nameEnd = pos;
            while (nameEnd < m_text.size() && m_text[nameEnd] != QLatin1Char('=') &&
                   m_text[nameEnd] != QLatin1Char(' ') && m_text[nameEnd] != QLatin1Char('>')) {
                ++nameEnd;
            }
            const QString name = m_text.mid(pos, nameEnd - pos);
            // The name has at least one character here, so skipping to its end always moves
            // forward.
            if (nameEnd >= m_text.size() || m_text[nameEnd] != QLatin1Char('=')) {
                pos = nameEnd; // an attribute without a value is skipped
                continue;
            }
            int valueStart = nameEnd + 1;
            int valueEnd;
            int next;
            // A quoted value may contain spaces and '>', while an unquoted one ends at either.
            if (valueStart < m_text.size() && m_text[valueStart] == QLatin1Char('"')) {
                ++valueStart;
                valueEnd = m_text.indexOf(QLatin1Char('"'), valueStart);
                if (valueEnd < 0) valueEnd = m_text.size();
                // Steps over the closing quote. Without one the value runs to the end of the text,
                // and the limit keeps the position inside it.
                next = std::min(valueEnd + 1, static_cast<int>(m_text.size()));
            } else {
                valueEnd = valueStart;
                while (valueEnd < m_text.size() && m_text[valueEnd] != QLatin1Char(' ') &&
                       m_text[valueEnd] != QLatin1Char('>')) {
                    ++valueEnd;
                }
                next = valueEnd;
            }
            // Resolved only after the value was cut out, so a "&quot;" inside it does not end it
            // early.
            const QString value = unescapeEntities(m_text.mid(valueStart, valueEnd - valueStart));
            if (name.compare(QLatin1String("COLOR"), Qt::CaseInsensitive) == 0) {
                m_style.textColour = parseColour(value);
            } else if (name.compare(QLatin1String("BGCOLOR"), Qt::CaseInsensitive) == 0) {
                m_style.backgroundColour = parseColour(value);
            } else if (name.compare(QLatin1String("FACE"), Qt::CaseInsensitive) == 0) {
                m_style.face = value;
            } else if (name.compare(QLatin1String("SIZE"), Qt::CaseInsensitive) == 0) {
                // Sizes add up until "</FONT>": 2 and then 3 make 5. Colours and face are replaced
                // instead.
                m_style.sizeIncrease += std::clamp(leadingInt(value), -100, 100);
            }
            pos = next;
        }
        return m_text.size();
    }

    void lineBreak() {
        Item item;
        item.kind = Item::Kind::LineBreak;
        m_document.items.push_back(item);
    }

    void text(const QString &run) {
        // Line feeds in the text break the line; carriage returns are not drawn. An escape
        // pair is kept whole: its code may be any control character.
        QString part;
        // Stores the run gathered so far with the current style and link. An empty run adds no
        // item, so two line feeds in a row give two breaks and nothing between.
        auto flush = [&]() {
            if (part.isEmpty()) return;
            Item item;
            item.text = unescapeEntities(part);
            item.style = m_style;
            item.link = m_link;
            m_document.items.push_back(item);
            part.clear();
        };
        for (int i = 0; i < run.size(); ++i) {
            const QChar c = run[i];
            // Without this, the code 10 of "&para;" would break the line and the code 13 of
            // "&reg;" would be dropped. Runs are split only at '<', which is no escape code, so a
            // pair is never torn apart.
            if (c == kEscape && i + 1 < run.size()) {
                part += c;
                part += run[++i];
            } else if (c == QLatin1Char('\n')) {
                // The text before the line feed has to be stored first to keep the items in
                // drawing order.
                flush();
                lineBreak();
            } else if (c != QLatin1Char('\r')) {
                part += c;
            }
        }
        flush();
    }

    QString m_text;
    Style m_style;
    int m_link = -1;
    Document m_document;
};

} // namespace

Document parse(const QString &markup) { return Parser(markup).run(); }

} // namespace richtext
