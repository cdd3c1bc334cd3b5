/*
 * Paints one vector drawing afresh for each size and gathers the pixmaps in a QIcon, so no size is
 * shrunk from a larger picture.
 */
#include "shell/ZebTrayIconImage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap Draw(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels; the fill also keeps the corners outside the disc
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below lie in a 64 by 64 square: at size 16 the factor is 0.25, so the
    // 58-unit ellipse comes out 14.5 pixels wide.
    painter.scale(size / 64.0, size / 64.0);

    QLinearGradient disc(0, 0, 0, 64);
    disc.setColorAt(0, QColor(0x4f, 0x9c, 0xf0));
    disc.setColorAt(1, QColor(0x1b, 0x4f, 0xa8));
    painter.setPen(QPen(QColor(0x12, 0x36, 0x78), 2));
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(3, 3, 58, 58));

    // A quill: a feather from the upper right down to a nib at the lower left.
    QPainterPath feather;
    feather.moveTo(18, 48);
    feather.cubicTo(22, 30, 34, 16, 50, 12);
    feather.cubicTo(46, 28, 36, 40, 22, 48);
    feather.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(feather);
    painter.setPen(QPen(QColor(0x1b, 0x4f, 0xa8), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(20, 46), QPointF(44, 20));
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(18, 48), QPointF(14, 53));
    return pixmap;
}

}  // namespace

QIcon ZebTrayIconImage() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(Draw(size));
    return icon;
}
