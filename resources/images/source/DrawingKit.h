/*
 * Supplies stateless helpers that paint into premultiplied ARGB images. DrawShadow chains them: it
 * paints the shape on a fresh layer, passes the layer through Blurred and draws the result with
 * the caller's painter. The shape itself is not drawn, so a caller wanting both draws it after the
 * shadow.
 */
#pragma once
// What the engine's picture programs share: the palette of the engine's style and the drawing steps
// both use (fresh transparent images, smooth painting, the box blur and soft shadows).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

inline const QColor kInkDeep(0x0F, 0x20, 0x33);
inline const QColor kInk(0x1A, 0x36, 0x52);
inline const QColor kInkLight(0x2B, 0x50, 0x73);
inline const QColor kTeal(0x1E, 0x86, 0x94);
inline const QColor kTealLight(0x4C, 0xC1, 0xC9);
inline const QColor kTealPale(0xA8, 0xE6, 0xE8);
inline const QColor kAmber(0xF0, 0xA2, 0x36);
inline const QColor kAmberLight(0xFB, 0xD0, 0x7A);
inline const QColor kPaper(0xF8, 0xF5, 0xEF);
inline const QColor kPaperShade(0xE3, 0xDD, 0xD2);
inline const QColor kAlert(0xD6, 0x4B, 0x43);

inline QColor WithAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

inline QImage NewImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so this must come before any
    // painting.
    image.fill(Qt::transparent);
    return image;
}

inline void Smooth(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// A box blur of every channel, three passes (close to a Gaussian).
inline QImage Blurred(const QImage& source, int radius) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    for (int pass = 0; pass < 3; ++pass) {
        // Columns first, then rows: averaging along one axis at a time gives a square box without
        // visiting the whole square for each pixel.
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int lines = horizontal ? h : w;
            const int length = horizontal ? w : h;
            std::vector<QRgb> copy(static_cast<std::size_t>(length));
            for (int line = 0; line < lines; ++line) {
                auto at = [&](int i) -> QRgb& {
                    return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line))[i]
                                      : reinterpret_cast<QRgb*>(image.scanLine(i))[line];
                };
                // The sums read this copy because at(i) is overwritten in place; otherwise
                // averaged pixels would feed into their neighbours.
                for (int i = 0; i < length; ++i) copy[static_cast<std::size_t>(i)] = at(i);
                for (int i = 0; i < length; ++i) {
                    int a = 0, r = 0, g = 0, b = 0, n = 0;
                    for (int k = i - radius; k <= i + radius; ++k) {
                        // Positions past the ends count as transparent but still add to n, so n is
                        // 2 * radius + 1 and the picture fades at its borders. With radius 1, a
                        // lone 255 among zeros becomes 85, 85, 85; the next pass along that line
                        // gives 28, 56, 85, 56, 28.
                        const QRgb p = k >= 0 && k < length ? copy[static_cast<std::size_t>(k)] : 0;
                        a += qAlpha(p);
                        r += qRed(p);
                        g += qGreen(p);
                        b += qBlue(p);
                        ++n;
                    }
                    at(i) = qRgba(r / n, g / n, b / n, a / n);
                }
            }
        }
    }
    return image;
}

inline void DrawShadow(QPainter& painter, const QPainterPath& shape, QSize size, QPointF offset, int radius,
                       QColor color) {
    // Three passes spread the shadow by up to 3 * radius pixels per side, so size needs that room
    // around the moved shape: 12 pixels for radius 4.
    QImage layer = NewImage(size.width(), size.height());
    {
        // The inner block ends this painter before Blurred reads the layer.
        QPainter p(&layer);
        Smooth(p);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.translate(offset);
        p.drawPath(shape);
    }
    painter.drawImage(0, 0, Blurred(layer, radius));
}
