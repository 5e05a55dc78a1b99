/*
 * Draws a dialog header by hand in a fixed order: background, frame, icon, title, description. The
 * setters only store a value and schedule a repaint; line breaks are worked out afresh from the
 * current size whenever they are needed, so nothing has to be recalculated on a resize.
 */
#include "configurator/widgets/banner_label.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// The weight is on the numeric font scale: the constructor passes 700 for the title and 400 for
// the description.
QFont bannerFont(int weight) {
    QFont font;
    // The dialogs were drawn for Tahoma; the nearest sans face stands in where it is missing.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    // A size in pixels, like the margins and offsets it is laid out with.
    font.setPixelSize(13);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

} // namespace

// The background is taken from the palette once, here; the frame colours are read at each paint.
// The height is fixed, so layouts take it from sizeHint().
CBannerLabel::CBannerLabel(QWidget *parent)
    : QWidget(parent), m_titleFont(bannerFont(700)), m_textFont(bannerFont(400)),
      m_background(palette().color(QPalette::Base)), m_text(Qt::black) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CBannerLabel::setTitle(const QString &title) {
    m_title = title;
    update();
}

void CBannerLabel::setDescription(const QString &description) {
    m_paragraph.setText(description);
    update();
}

void CBannerLabel::setIcon(const QPixmap &icon) {
    m_icon = icon;
    update();
}

void CBannerLabel::setLeftMargin(int margin) {
    m_leftMargin = margin;
    update();
}

void CBannerLabel::setTopMargin(int margin) {
    m_topMargin = margin;
    update();
}

void CBannerLabel::setBackgroundColour(const QColor &colour) {
    m_background = colour;
    update();
}

void CBannerLabel::setTextColour(const QColor &colour) {
    m_text = colour;
    update();
}

// With a top margin of 5 and a title height of 16 the box starts at 5 + 18 = 23; in a widget 80
// high it is 80 - 5 - 23 = 52 high. A widget too small for it gives zero, not a negative size.
QRect CBannerLabel::descriptionRect() const {
    const QFontMetrics title(m_titleFont);
    // The description starts below the title line (never closer than the 11 pixels the
    // dialogs were designed with).
    const int top = m_topMargin + std::max(11, title.height() + 2);
    const int left = m_leftMargin;
    return QRect(left, top, std::max(0, width() - left - 1), std::max(0, height() - 5 - top));
}

// Measures with the description font, the one paintEvent draws with; another font would break
// lines in the wrong places.
std::vector<CParagraph::Line> CBannerLabel::descriptionLines() const {
    const QFontMetrics metrics(m_textFont);
    const QRect box = descriptionRect();
    return m_paragraph.layout(box.width() - 4, box.height(), metrics.height(),
                              [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}

// Leaves room for three description lines: with a margin of 5 and a line height of 16 that is 5 +
// 18 + 48 + 8 = 79.
QSize CBannerLabel::sizeHint() const {
    const QFontMetrics metrics(m_textFont);
    return QSize(400, m_topMargin + 18 + 3 * metrics.height() + 8);
}

void CBannerLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, m_background);
    // A sunken 3-D frame: shadow on the top and left edges, highlight on the others.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(all.topLeft(), all.topRight());
    painter.drawLine(all.topLeft(), all.bottomLeft());
    painter.setPen(palette().color(QPalette::Light));
    // Drawn after the dark lines, so the corners at the top right and bottom left end up light.
    painter.drawLine(all.bottomLeft(), all.bottomRight());
    painter.drawLine(all.topRight(), all.bottomRight());

    if (!m_icon.isNull()) painter.drawPixmap(kIconOffset, kIconOffset, m_icon);

    painter.setPen(m_text);
    painter.setFont(m_titleFont);
    const QFontMetrics title(m_titleFont);
    // drawText takes the baseline, so the ascent is added to the top of the line.
    painter.drawText(m_leftMargin + 2, m_topMargin + title.ascent(), m_title);

    painter.setFont(m_textFont);
    const QFontMetrics metrics(m_textFont);
    const QRect box = descriptionRect();
    for (const CParagraph::Line &line : descriptionLines()) {
        // Line positions are relative to the description box.
        painter.drawText(box.left() + line.x, box.top() + line.y + metrics.ascent(), line.text);
    }
}
