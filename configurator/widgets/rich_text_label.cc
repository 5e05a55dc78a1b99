/*
 * Lays out parsed mark-up as positioned words, paints them and turns clicks and keys into link
 * activations. setText parses the mark-up into m_document; layout() runs layOut over it when
 * m_layoutValid is false and caches the result, which painting and hit testing share. Whatever
 * changes the text, the fonts, the text colour or the size therefore has to clear m_layoutValid. A
 * released mouse button or a key ends in activate, which sends a command to its registered window
 * and passes other targets to the opener or the desktop.
 */
#include "configurator/widgets/rich_text_label.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

// The static local registers the number on the first call only, so events and the receivers that
// compare against eventType() agree on one value.
QEvent::Type CAppCommandEvent::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

// Sizes are in pixels and add up: a base of 12 with sizeSteps -2 and sizeIncrease 3 gives 13. The
// floor of 1 is there because Qt refuses a pixel size of zero or less.
QFont styledFont(const QFont &base, int basePixels, const richtext::Style &style) {
    QFont font = base;
    if (!style.face.isEmpty()) {
        font.setFamilies({style.face});
        // The fixed-width fallbacks keep columns aligned where Courier New is not installed.
        if (style.face.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) {
            font.setFamilies({style.face, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
            font.setStyleHint(QFont::Monospace);
        }
    }
    font.setPixelSize(std::max(1, basePixels + style.sizeSteps + style.sizeIncrease));
    font.setWeight(style.bold > 0 ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic > 0);
    font.setUnderline(style.underline > 0);
    font.setStrikeOut(style.strikeOut > 0);
    return font;
}

// Words keep their trailing blanks, so that a line's width is the sum of its words.
QStringList splitWords(const QString &text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        // A word ends where a non-blank follows a blank: "ab  cd" gives "ab  " and "cd", and
        // leading blanks become a word of their own.
        if (c != QLatin1Char(' ') && !word.isEmpty() && word.back() == QLatin1Char(' ')) {
            words.push_back(word);
            word.clear();
        }
        word += c;
    }
    if (!word.isEmpty()) words.push_back(word);
    return words;
}

// A word of the unfinished line. Its rectangle has the final x but top 0, since the top depends on
// the tallest ascent, known only in finishLine.
struct Pending {
    CRichTextLabel::Fragment fragment;
    int ascent = 0;
    int shift = 0;
};

} // namespace

CRichTextLabel::CRichTextLabel(QWidget *parent)
    : QWidget(parent), m_textColour(palette().color(QPalette::WindowText)),
      m_backgroundColour(palette().color(QPalette::Window)) {
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change over a link.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CRichTextLabel::setText(const QString &markup) {
    m_markup = markup;
    m_document = richtext::parse(markup);
    // A label with a link is reached with Tab like a button; one without stays passive.
    setFocusPolicy(m_document.links.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    // Dropped before repaint(), which paints synchronously and would otherwise draw the words of
    // the previous document.
    m_layoutValid = false;
    updateGeometry();
    repaint();
}

// Names are not checked for duplicates; activate stops at the first match, so the earliest
// registration of a name wins.
void CRichTextLabel::registerCommand(QObject *window, int message, int parameter, const QString &name) {
    m_commands.push_back(Command{window, message, parameter, name});
}

void CRichTextLabel::setTextColour(const QColor &colour) {
    m_textColour = colour;
    // Each fragment stores its colour, so a new text colour needs a new layout; the background is
    // read while painting and needs none.
    m_layoutValid = false;
    update();
}

void CRichTextLabel::setBackgroundColour(const QColor &colour) {
    m_backgroundColour = colour;
    update();
}

void CRichTextLabel::setLabelFont(const QFont &font) {
    setFont(font);
    m_layoutValid = false;
    updateGeometry();
    update();
}

// An empty function brings the desktop's handler back, because activate tests m_opener before
// calling it.
void CRichTextLabel::setExternalOpener(std::function<bool(const QString &)> opener) { m_opener = std::move(opener); }

// Uses no member state, so sizeHint can lay out for another box without disturbing the cached
// layout. Words collect in `line` with x as the running width; finishLine then places them and
// moves lineTop down.
CRichTextLabel::Layout CRichTextLabel::layOut(const richtext::Document &document, const QFont &baseFont,
                                              const QColor &textColour, int width, int height) {
    Layout result;
    // QFontInfo gives pixels even for a font set in points, where QFont::pixelSize() returns -1.
    const int basePixels = QFontInfo(baseFont).pixelSize();
    const int baseLine = QFontMetrics(baseFont).height();
    // The 2 pixels match those sizeHint adds: a widest line of 100 asks for width 102, which gives
    // a limit of 100 and no wrap.
    const int limit = width - 2;
    int x = 0;
    int lineTop = 0;
    std::vector<Pending> line;

    auto finishLine = [&]() {
        // Words share a baseline: with ascents 12 and 20 the first starts 8 pixels below the
        // second. A line without words, from a break alone, takes the base font's height.
        int ascent = 0;
        int lineHeight = line.empty() ? baseLine : 0;
        for (const Pending &piece : line) {
            ascent = std::max(ascent, piece.ascent);
            lineHeight = std::max(lineHeight, piece.fragment.rect.height());
        }
        // A line is drawn only while it fits above the label's last text line.
        const bool visible = lineTop <= height - baseLine;
        for (Pending &piece : line) {
            piece.fragment.rect.moveTop(lineTop + ascent - piece.ascent + piece.shift);
            // Hidden words add no link area either, so nothing undrawn can be clicked, yet their
            // line still counts in the height and the widest line.
            if (!visible) continue;
            if (piece.fragment.link >= 0) {
                result.links.push_back(LinkArea{piece.fragment.rect, document.links.value(piece.fragment.link)});
            }
            result.fragments.push_back(piece.fragment);
        }
        result.widestLine = std::max(result.widestLine, x);
        lineTop += lineHeight;
        line.clear();
        x = 0;
    };

    for (const richtext::Item &item : document.items) {
        const QColor colour = item.style.textColour.value_or(textColour);
        switch (item.kind) {
        case richtext::Item::Kind::LineBreak: finishLine(); break;
        case richtext::Item::Kind::Rule:
            // Pending words are placed first so that the rule starts below them; directly after a
            // break there are none, and no blank line appears.
            if (!line.empty()) finishLine();
            // y is the rule's middle, and paintEvent subtracts the same halved size: top 30 with
            // size 3 stores 31 and paints from 30.
            result.rules.push_back(Rule{lineTop + item.ruleSize / 2, item.ruleSize, colour});
            lineTop += item.ruleSize;
            break;
        case richtext::Item::Kind::Text: {
            const QFont font = styledFont(baseFont, basePixels, item.style);
            const QFontMetrics metrics(font);
            int shift = 0;
            // Positive shifts move down, by half the height of the word's own font.
            if (item.style.subscript > 0) shift += metrics.height() / 2;
            if (item.style.superscript > 0) shift -= metrics.height() / 2;
            for (const QString &word : splitWords(item.text)) {
                const int advance = metrics.horizontalAdvance(word);
                // Trailing blanks may overhang the limit: with limit 100 and x 60, a word of 40
                // plus a blank of 4 stays on the line. The test for x > 0 keeps an overlong word
                // from leaving an empty line before it.
                QString inked = word;
                while (inked.endsWith(QLatin1Char(' '))) inked.chop(1);
                if (x > 0 && x + metrics.horizontalAdvance(inked) > limit) finishLine();
                Pending piece;
                piece.fragment.text = word;
                piece.fragment.rect = QRect(x, 0, advance, metrics.height());
                piece.fragment.font = font;
                piece.fragment.colour = colour;
                if (item.style.backgroundColour) piece.fragment.background = *item.style.backgroundColour;
                piece.fragment.link = item.link;
                piece.ascent = metrics.ascent();
                piece.shift = shift;
                line.push_back(piece);
                x += advance;
            }
            break;
        }
        }
    }
    // Places a last line that no break ended; after a final break nothing is pending and no extra
    // line is added.
    if (!line.empty()) finishLine();
    result.height = lineTop;
    return result;
}

// The reference points into the cache, which the next call after an invalidation overwrites, so
// copy whatever must outlive that.
const CRichTextLabel::Layout &CRichTextLabel::layout() const {
    if (!m_layoutValid) {
        m_layout = layOut(m_document, font(), m_textColour, width(), height());
        m_layoutValid = true;
    }
    return m_layout;
}

// The index is into layout().links, which has one area per word, and not into the document's
// links.
int CRichTextLabel::linkAt(const QPoint &point) const {
    const Layout &current = layout();
    for (std::size_t i = 0; i < current.links.size(); ++i) {
        if (current.links[i].rect.contains(point)) return static_cast<int>(i);
    }
    return -1;
}

void CRichTextLabel::activate(const QString &target) {
    if (const std::optional<QString> name = richtext::commandName(target)) {
        for (const Command &command : m_commands) {
            if (command.name.compare(*name, Qt::CaseInsensitive) != 0) continue;
            // A window that has gone away since it registered gets nothing.
            if (command.window.isNull()) return;
            CAppCommandEvent event(command.message, command.parameter);
            // Delivery is synchronous and leaves ownership with the caller, so the event can live
            // on the stack.
            QCoreApplication::sendEvent(command.window.data(), &event);
            return;
        }
        // An unregistered command stops here and never reaches the opener.
        return;
    }
    QString location = target.trimmed();
    // Strips one enclosing pair of quotes; the size test keeps a lone quote from counting as both
    // ends.
    if (location.size() >= 2 && location.startsWith(QLatin1Char('"')) && location.endsWith(QLatin1Char('"'))) {
        location = location.mid(1, location.size() - 2);
    }
    if (location.isEmpty()) return;
    if (m_opener) {
        m_opener(location);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromUserInput(location));
}

QSize CRichTextLabel::sizeHint() const {
    // The large box keeps ordinary text unwrapped, so the hint is the natural size, whatever the
    // current width.
    const Layout natural = layOut(m_document, font(), m_textColour, 4000, 4000);
    return QSize(natural.widestLine + 2, std::max(natural.height, QFontMetrics(font()).height()));
}

QSize CRichTextLabel::minimumSizeHint() const { return QSize(0, QFontMetrics(font()).height()); }

void CRichTextLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColour);
    const Layout &current = layout();
    for (const Fragment &fragment : current.fragments) {
        if (fragment.background.isValid()) painter.fillRect(fragment.rect, fragment.background);
        painter.setFont(fragment.font);
        painter.setPen(fragment.colour);
        // drawText takes the baseline, hence the ascent added to the top.
        painter.drawText(fragment.rect.left(), fragment.rect.top() + QFontMetrics(fragment.font).ascent(),
                         fragment.text);
    }
    for (const Rule &rule : current.rules) {
        painter.fillRect(QRect(0, rule.y - rule.size / 2, width(), rule.size), rule.colour);
    }
    if (hasFocus() && !current.links.empty()) {
        // The focus is shown around the links, the part that Enter and Space activate.
        QRect links;
        for (const LinkArea &link : current.links) links = links.united(link.rect);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past its rectangle on the right and bottom, so the
        // clip stops short of the label's edge.
        painter.drawRect(links.adjusted(-2, 0, 1, 0).intersected(rect().adjusted(0, 0, -1, -1)));
    }
}

void CRichTextLabel::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The keys open the first link, as a click on it does (the program's labels carry one).
        if (!m_document.links.isEmpty()) {
            // Taken from the document and not the layout, so the keys work even when the link's
            // line is not drawn.
            activate(m_document.links.front());
            event->accept();
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void CRichTextLabel::mouseMoveEvent(QMouseEvent *event) {
    const bool over = linkAt(event->position().toPoint()) >= 0;
    // The cursor is touched only when the pointer crosses a link's edge, not on each move.
    if (over != m_overLink) {
        m_overLink = over;
        if (over) {
            setCursor(Qt::PointingHandCursor);
        } else {
            unsetCursor();
        }
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CRichTextLabel::leaveEvent(QEvent *event) {
    // No move event follows once the pointer is outside, so the hover state has to be reset here.
    if (m_overLink) {
        m_overLink = false;
        unsetCursor();
        update();
    }
    QWidget::leaveEvent(event);
}

void CRichTextLabel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        const int link = linkAt(event->position().toPoint());
        if (link >= 0) {
            // Copied because a command's receiver may call setText, which replaces the layout
            // holding the string.
            const QString target = layout().links[static_cast<std::size_t>(link)].target;
            activate(target);
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void CRichTextLabel::resizeEvent(QResizeEvent *event) {
    // The width decides the wrapping and the height decides which lines are drawn, so either
    // change outdates the layout.
    m_layoutValid = false;
    QWidget::resizeEvent(event);
}

void CRichTextLabel::changeEvent(QEvent *event) {
    // Also catches fonts that arrive without setLabelFont, such as one inherited from the parent.
    if (event->type() == QEvent::FontChange) {
        m_layoutValid = false;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
