/*
 * Draws the program's pictures with QPainter when they are asked for, so no image files are
 * needed. resourcePixmap() picks a drawing by number, and programIcon() collects the controller
 * picture in several sizes. The icon and the side strips share drawController(), which scales with
 * the box it is given. Pixmaps need a running QApplication, so main() creates that first.
 */
#include "configurator/resources.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace cfg {
namespace {

const QColor kFrame(70, 78, 92);
const QColor kHousing(214, 210, 196);
const QColor kAccent(58, 110, 165);

// A controller module: housing, a status window and two rows of terminals.
void drawController(QPainter &painter, const QRectF &box) {
    // The outline is a 24th of the width but at least 1 pixel: the 16 pixel icon has a box 12.16
    // wide, which would give about 0.5.
    painter.setPen(QPen(kFrame, std::max(1.0, box.width() / 24)));
    QLinearGradient face(box.topLeft(), box.bottomRight());
    face.setColorAt(0, kHousing.lighter(112));
    face.setColorAt(1, kHousing.darker(108));
    painter.setBrush(face);
    painter.drawRoundedRect(box, box.width() / 10, box.width() / 10);
    const QRectF display(box.left() + box.width() * 0.18, box.top() + box.height() * 0.16, box.width() * 0.64,
                         box.height() * 0.28);
    painter.setBrush(kAccent);
    painter.drawRect(display);
    painter.setPen(Qt::NoPen);
    const int terminals = 4;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < terminals; ++i) {
            // The four cells share the display's width, 16% of the box each. A terminal fills the
            // middle 60% of its cell.
            const double w = box.width() * 0.64 / terminals;
            const QRectF terminal(display.left() + i * w + w * 0.2, box.top() + box.height() * (0.56 + row * 0.18),
                                  w * 0.6, box.height() * 0.1);
            painter.setBrush(row == 0 && i == 0 ? QColor(70, 170, 80) : kFrame);
            painter.drawRect(terminal);
        }
    }
}

QPixmap programPixmap(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so the area around the controller has to be cleared.
    // sideStrip() can skip this because its gradient covers everything.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawController(painter, QRectF(size * 0.12, size * 0.06, size * 0.76, size * 0.88));
    return pixmap;
}

QPixmap sideStrip(int width, int height, const QString &caption) {
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height);
    background.setColorAt(0, QColor(58, 110, 165));
    background.setColorAt(1, QColor(28, 52, 84));
    painter.fillRect(pixmap.rect(), background);
    // A bus line with three stations hanging off it.
    painter.setPen(QPen(QColor(255, 255, 255, 90), 2));
    const double x = width * 0.5;
    painter.drawLine(QPointF(x, height * 0.08), QPointF(x, height * 0.62));
    for (int i = 0; i < 3; ++i) {
        // Positions follow the height, station size the width. At 96 x 560 the stations start at
        // 67.2, 168 and 268.8 and are 59.52 tall, so they do not touch. Drawn after the line, they
        // cover it.
        const double y = height * (0.12 + i * 0.18);
        drawController(painter, QRectF(x - width * 0.28, y, width * 0.56, width * 0.62));
    }
    // drawController() leaves the painter without a pen, and text would not show unless one is set
    // again.
    painter.setPen(QColor(255, 255, 255, 220));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(10, width / 4));
    painter.setFont(font);
    painter.drawText(QRectF(0, height * 0.72, width, height * 0.1), Qt::AlignCenter, caption);
    font.setBold(false);
    font.setPixelSize(std::max(9, width / 8));
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 160));
    painter.drawText(QRectF(0, height * 0.80, width, height * 0.1), Qt::AlignCenter, QStringLiteral("Kelo-Marten"));
    return pixmap;
}

QPixmap badge(const QColor &colour, const QString &mark) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(140), 1.5));
    painter.setBrush(colour);
    // The 2 pixel margin leaves room for the outline, half of which falls outside the circle.
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, mark);
    return pixmap;
}

} // namespace

QPixmap resourcePixmap(int id) {
    switch (id) {
    case kIconProgram: return programPixmap(32);
    case kBitmapMain: return sideStrip(96, 560, QStringLiteral("TMX"));
    case kBitmapDirectory: return sideStrip(80, 300, QStringLiteral("QW7"));
    case kIconAttention: return badge(QColor(204, 120, 30), QStringLiteral("!"));
    case kIconExamples: return badge(QColor(58, 110, 165), QStringLiteral("R"));
    default: break;
    }
    // An unknown number gives a null pixmap.
    return {};
}

QIcon programIcon() {
    QIcon icon;
    // Drawing each size separately keeps the lines crisp, where scaling one picture would blur
    // them.
    for (const int size : {16, 24, 32, 48, 64}) icon.addPixmap(programPixmap(size));
    return icon;
}

} // namespace cfg
