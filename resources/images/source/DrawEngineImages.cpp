// Draws the engine's own pictures (the missing-image sign, the about-box pages, the Lumivane
// backdrop's tile and gears, the preference-pane icons, the engine's icon at each of its sizes) into
// PNG files, all in one style: ink-blue and teal surfaces lit from above, amber accents, rounded
// shapes and soft shadows; and the picture of the user's widgets folder into the Resources folder.
// The PNGs in the folder above and resources/Resources/WidgetsFolder.png are this program's output,
// committed so that every build shows the same pictures; scripts/draw-engine-images.sh builds and
// runs it again after a change here.
//
//     DrawEngineImages <output folder> <Resources folder>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <functional>

#include "DrawingKit.h"

namespace {

const QColor kAlertLight(0xF0, 0x7A, 0x6E);

// The sides of the engine's icon, as the icon theme's folders name them.
constexpr int kEngineIconSides[] = {16, 32, 48, 64, 128, 256};

// The palette.
// A gear: teeth as trapezoids round a disc, with a hole in the middle.
QPainterPath Gear(QPointF centre, double outer, double root, int teeth, double hole, double turn = 0) {
    QPainterPath path;
    const double step = 2 * M_PI / teeth;
    for (int i = 0; i < teeth; ++i) {
        const double a = turn + i * step;
        const double points[][2] = {{a - step * 0.30, root},
                                    {a - step * 0.17, outer},
                                    {a + step * 0.17, outer},
                                    {a + step * 0.30, root},
                                    {a + step * 0.70, root}};
        for (const auto& p : points) {
            const QPointF q(centre.x() + std::cos(p[0]) * p[1], centre.y() + std::sin(p[0]) * p[1]);
            if (path.elementCount() == 0) {
                path.moveTo(q);
            } else {
                path.lineTo(q);
            }
        }
    }
    path.closeSubpath();
    if (hole > 0) path.addEllipse(centre, hole, hole);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// The shaft of a quill: a gentle curve from the nib up and to the right; t runs from 0 (nib) to 1.
QPointF ShaftPoint(QPointF nib, double length, double lean, double t) {
    const QPointF control(nib.x() + lean * 0.2, nib.y() - length * 0.5);
    const QPointF top(nib.x() + lean, nib.y() - length);
    return nib * ((1 - t) * (1 - t)) + control * (2 * t * (1 - t)) + top * (t * t);
}

QPainterPath QuillShaft(QPointF nib, double length, double lean) {
    QPainterPath path;
    path.moveTo(nib);
    path.quadTo(QPointF(nib.x() + lean * 0.2, nib.y() - length * 0.5),
                QPointF(nib.x() + lean, nib.y() - length));
    return path;
}

// The vane of a quill: wide on the left of the shaft and narrow on the right, from a bare stretch
// above the nib to a rounded tip, with two splits in its left edge.
QPainterPath QuillVane(QPointF nib, double length, double width, double lean) {
    constexpr double kStart = 0.24;
    constexpr int kSteps = 48;
    const auto normalAt = [&](double t) {
        const QPointF ahead = ShaftPoint(nib, length, lean, std::min(t + 0.01, 1.0)) -
                              ShaftPoint(nib, length, lean, std::max(t - 0.01, 0.0));
        const double norm = std::hypot(ahead.x(), ahead.y());
        return QPointF(ahead.y() / norm, -ahead.x() / norm);  // to the left of the way up
    };
    const auto widthAt = [&](double t, bool left) {
        const double u = (t - kStart) / (1 - kStart);
        double w = width * std::pow(std::sin(M_PI * std::min(u * 0.92 + 0.04, 1.0)), 0.7) * (1 - 0.35 * u);
        if (left) {
            for (const double split : {0.36, 0.62}) {
                const double d = std::abs(u - split);
                if (d < 0.05) w *= 0.55 + 0.45 * (d / 0.05);
            }
        } else {
            w *= 0.58;
        }
        return w;
    };
    QPainterPath path;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = kStart + (1 - kStart) * i / kSteps;
        const QPointF p = ShaftPoint(nib, length, lean, t) + normalAt(t) * widthAt(t, true);
        if (i == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    for (int i = kSteps; i >= 0; --i) {
        const double t = kStart + (1 - kStart) * i / kSteps;
        path.lineTo(ShaftPoint(nib, length, lean, t) - normalAt(t) * widthAt(t, false));
    }
    path.closeSubpath();
    return path;
}

QFont Font(const char* family, double pixels, int weight = QFont::Normal) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(qRound(pixels));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Text as an outline, so it is drawn with the same antialiasing as the shapes.
void DrawText(QPainter& painter, QPointF baseline, const QString& text, const QFont& font, QColor color,
              Qt::Alignment align = Qt::AlignLeft, double spacing = 0) {
    QFont spaced = font;
    if (spacing != 0) spaced.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    QPainterPath path;
    path.addText(0, 0, spaced, text);
    const double width = path.boundingRect().right();
    double x = baseline.x();
    if (align & Qt::AlignRight) x -= width;
    if (align & Qt::AlignHCenter) x -= width / 2;
    painter.save();
    painter.translate(x, baseline.y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

// The emblem: an amber quill leaning across a teal gear.
void DrawEmblem(QPainter& painter, QPointF centre, double scale) {
    const QPainterPath gear = Gear(centre, 34 * scale, 27 * scale, 10, 9 * scale, 0.12);
    QLinearGradient gearFill(centre.x(), centre.y() - 34 * scale, centre.x(), centre.y() + 34 * scale);
    gearFill.setColorAt(0, kTealLight);
    gearFill.setColorAt(1, kTeal);
    painter.setPen(QPen(WithAlpha(kInkDeep, 160), 1.2 * scale));
    painter.setBrush(gearFill);
    painter.drawPath(gear);
    // A lighter ring just inside the teeth.
    painter.setPen(QPen(WithAlpha(Qt::white, 70), 1.4 * scale));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 21 * scale, 21 * scale);

    const QPointF nib(centre.x() - 16 * scale, centre.y() + 40 * scale);
    const double length = 92 * scale;
    const double lean = 40 * scale;
    const QPainterPath vane = QuillVane(nib, length, 22 * scale, lean);
    QLinearGradient vaneFill(nib.x(), nib.y() - length, nib.x() + lean, nib.y());
    vaneFill.setColorAt(0, kAmberLight);
    vaneFill.setColorAt(1, kAmber);
    painter.setPen(QPen(WithAlpha(kInkDeep, 170), 1.2 * scale));
    painter.setBrush(vaneFill);
    painter.drawPath(vane);
    // Barbs: a few fine strokes across the vane.
    painter.save();
    painter.setClipPath(vane);
    painter.setPen(QPen(WithAlpha(QColor(0x9A, 0x5A, 0x12), 90), 0.9 * scale));
    for (int i = 1; i < 10; ++i) {
        const QPointF on = ShaftPoint(nib, length, lean, 0.24 + 0.76 * i / 10.0);
        painter.drawLine(on, on + QPointF(-16 * scale, 9 * scale));
        painter.drawLine(on, on + QPointF(9 * scale, 7 * scale));
    }
    painter.restore();
    painter.setPen(QPen(kPaper, 1.6 * scale, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(QuillShaft(nib, length, lean));
    // The nib.
    QPainterPath point;
    point.moveTo(nib + QPointF(-2.4 * scale, -7 * scale));
    point.lineTo(nib + QPointF(0, 3 * scale));
    point.lineTo(nib + QPointF(2.6 * scale, -6.4 * scale));
    point.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInkDeep);
    painter.drawPath(point);
}

// The about-box card: the page's shape and its lit ink-blue ground with a gear watermark.
QPainterPath CardShape(QSize size) {
    QPainterPath card;
    card.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 10, 10);
    return card;
}

void DrawCardGround(QPainter& painter, QSize size) {
    const QPainterPath card = CardShape(size);
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0, kInkLight);
    ground.setColorAt(0.55, kInk);
    ground.setColorAt(1, kInkDeep);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawPath(card);
    painter.save();
    painter.setClipPath(card);
    // A soft light from the upper left.
    QRadialGradient glow(QPointF(size.width() * 0.22, -20), size.width() * 0.75);
    glow.setColorAt(0, WithAlpha(kTealLight, 70));
    glow.setColorAt(1, WithAlpha(kTealLight, 0));
    painter.setBrush(glow);
    painter.drawRect(QRectF(QPointF(0, 0), size));
    // The watermark gear, cut by the right edge.
    painter.setBrush(WithAlpha(Qt::white, 13));
    painter.drawPath(Gear(QPointF(size.width() - 40, size.height() * 0.62), 150, 126, 16, 60, 0.05));
    painter.restore();
    // A fine bright rim on top, a darker one all round.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(WithAlpha(kInkDeep, 230), 1));
    painter.drawPath(card);
    painter.save();
    painter.setClipRect(QRectF(0, 0, size.width(), 24));
    painter.setPen(QPen(WithAlpha(Qt::white, 60), 1));
    painter.drawRoundedRect(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3), 9, 9);
    painter.restore();
}

// The strip along the bottom of a page.
void DrawCardFooter(QPainter& painter, QSize size, const QString& left, const QString& right) {
    const double top = size.height() - 30;
    painter.save();
    painter.setClipPath(CardShape(size));
    painter.setPen(Qt::NoPen);
    painter.setBrush(WithAlpha(kInkDeep, 150));
    painter.drawRect(QRectF(0, top, size.width(), 30));
    painter.setPen(QPen(WithAlpha(kTealLight, 60), 1));
    painter.drawLine(QPointF(0, top + 0.5), QPointF(size.width(), top + 0.5));
    painter.restore();
    const QFont small = Font("Liberation Sans", 10.5);
    DrawText(painter, QPointF(18, size.height() - 11), left, small, WithAlpha(kTealPale, 190));
    DrawText(painter, QPointF(size.width() - 18, size.height() - 11), right, small, WithAlpha(kTealPale, 190),
             Qt::AlignRight);
}

QImage AboutPageOne() {
    const QSize size(400, 223);
    QImage image = NewImage(size.width(), size.height());
    QPainter painter(&image);
    Smooth(painter);
    DrawCardGround(painter, size);
    // The emblem on a faint disc of light.
    QRadialGradient halo(QPointF(78, 92), 62);
    halo.setColorAt(0, WithAlpha(kTealLight, 60));
    halo.setColorAt(1, WithAlpha(kTealLight, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(QPointF(78, 92), 62, 62);
    DrawEmblem(painter, QPointF(74, 96), 0.82);

    DrawText(painter, QPointF(146, 92), QStringLiteral("Quillomatics"),
             Font("DejaVu Sans", 34, QFont::ExtraLight), kPaper);
    DrawText(painter, QPointF(148, 116), QStringLiteral("DESKTOP WIDGET ENGINE"),
             Font("Liberation Sans", 11, QFont::Bold), kTealLight, Qt::AlignLeft, 2.2);
    painter.setPen(QPen(WithAlpha(kAmber, 200), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(149, 130), QPointF(185, 130));
    DrawText(painter, QPointF(148, 152), QStringLiteral("Small programs for your desktop,"),
             Font("Liberation Sans", 12.5), WithAlpha(kPaper, 200));
    DrawText(painter, QPointF(148, 167), QStringLiteral("made of pictures, text and script."),
             Font("Liberation Sans", 12.5), WithAlpha(kPaper, 200));
    // The version number is written by the engine at (113, 176), after this label.
    DrawText(painter, QPointF(108, 176), QStringLiteral("Version"), Font("Liberation Sans", 12.5), kTealPale,
             Qt::AlignRight);
    DrawCardFooter(painter, size, QStringLiteral("\u00A9 Tessivar. All rights reserved."),
                   QStringLiteral("Click to continue  \u203A"));
    return image;
}

QImage AboutPageTwo() {
    const QSize size(400, 223);
    QImage image = NewImage(size.width(), size.height());
    QPainter painter(&image);
    Smooth(painter);
    DrawCardGround(painter, size);
    DrawEmblem(painter, QPointF(352, 58), 0.42);
    DrawText(painter, QPointF(24, 48), QStringLiteral("Built with care, and with"),
             Font("DejaVu Sans", 20, QFont::ExtraLight), kPaper);
    painter.setPen(QPen(WithAlpha(kAmber, 200), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(25, 62), QPointF(61, 62));
    const char* const left[] = {"Qt", "SpiderMonkey", "SQLite", "ICU"};
    const char* const right[] = {"libcurl", "zlib and minizip", "Crypto++", "eSpeak NG"};
    const QFont item = Font("Liberation Sans", 13);
    for (int i = 0; i < 4; ++i) {
        const double y = 90 + i * 21;
        for (int column = 0; column < 2; ++column) {
            const double x = column == 0 ? 26 : 206;
            painter.setPen(Qt::NoPen);
            painter.setBrush(kTealLight);
            painter.drawEllipse(QPointF(x + 3, y - 4.5), 2.6, 2.6);
            DrawText(painter, QPointF(x + 14, y), QString::fromLatin1(column == 0 ? left[i] : right[i]), item,
                     WithAlpha(kPaper, 225));
        }
    }
    DrawCardFooter(painter, size, QStringLiteral("Thank you for using Quillomatics."),
                   QStringLiteral("Click to close  \u203A"));
    return image;
}

QImage MissingImage() {
    const QSize size(54, 51);
    QImage image = NewImage(size.width(), size.height());
    QPainter painter(&image);
    Smooth(painter);
    const QRectF card(5.5, 4.5, 40, 34);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 4, 4);
    DrawShadow(painter, cardPath, size, QPointF(0, 1.5), 2, WithAlpha(kInkDeep, 110));
    QLinearGradient paper(0, card.top(), 0, card.bottom());
    paper.setColorAt(0, kPaper);
    paper.setColorAt(1, kPaperShade);
    painter.setPen(QPen(kInkLight, 1));
    painter.setBrush(paper);
    painter.drawPath(cardPath);
    // A faded landscape in the picture's window: hills and a sun.
    const QRectF view = card.adjusted(4, 4, -4, -4);
    painter.save();
    QPainterPath viewPath;
    viewPath.addRoundedRect(view, 2, 2);
    painter.setClipPath(viewPath);
    QLinearGradient sky(0, view.top(), 0, view.bottom());
    sky.setColorAt(0, QColor(0xC9, 0xD9, 0xDC));
    sky.setColorAt(1, QColor(0xE4, 0xEC, 0xEA));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRect(view);
    painter.setBrush(QColor(0xE8, 0xC4, 0x86));
    painter.drawEllipse(QPointF(view.left() + 8, view.top() + 7), 3.2, 3.2);
    QPainterPath hills;
    hills.moveTo(view.left(), view.bottom());
    hills.lineTo(view.left(), view.bottom() - 6);
    hills.quadTo(view.left() + 9, view.bottom() - 16, view.left() + 17, view.bottom() - 8);
    hills.quadTo(view.left() + 24, view.bottom() - 19, view.right(), view.bottom() - 7);
    hills.lineTo(view.right(), view.bottom());
    hills.closeSubpath();
    painter.setBrush(QColor(0x8F, 0xB5, 0xB9));
    painter.drawPath(hills);
    painter.restore();
    painter.setPen(QPen(WithAlpha(kInkLight, 120), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(viewPath);
    // The sign: a red disc with a white cross, over the lower right corner.
    const QPointF sign(41.5, 37.5);
    QPainterPath disc;
    disc.addEllipse(sign, 10, 10);
    DrawShadow(painter, disc, size, QPointF(0, 1.2), 2, WithAlpha(kInkDeep, 120));
    QLinearGradient red(0, sign.y() - 10, 0, sign.y() + 10);
    red.setColorAt(0, kAlertLight);
    red.setColorAt(1, kAlert);
    painter.setPen(QPen(QColor(0x8E, 0x24, 0x1F), 1));
    painter.setBrush(red);
    painter.drawPath(disc);
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(sign + QPointF(-4, -4), sign + QPointF(4, 4));
    painter.drawLine(sign + QPointF(4, -4), sign + QPointF(-4, 4));
    return image;
}

QImage BackdropTile() {
    // Laid edge to edge under a dark gradient over the whole screen: a dim ink veil with a fine
    // diamond grid of points. Every shape that crosses an edge is drawn again on the other side.
    const int side = 30;
    QImage image = NewImage(side, side);
    QPainter painter(&image);
    Smooth(painter);
    painter.fillRect(image.rect(), WithAlpha(kInkDeep, 150));
    painter.setPen(Qt::NoPen);
    for (int dx = -side; dx <= side; dx += side) {
        for (int dy = -side; dy <= side; dy += side) {
            painter.setBrush(WithAlpha(kTealPale, 34));
            painter.drawEllipse(QPointF(dx + 7.5, dy + 7.5), 1.3, 1.3);
            painter.drawEllipse(QPointF(dx + 22.5, dy + 22.5), 1.3, 1.3);
            painter.setBrush(WithAlpha(kTealPale, 16));
            painter.drawEllipse(QPointF(dx + 22.5, dy + 7.5), 0.9, 0.9);
            painter.drawEllipse(QPointF(dx + 7.5, dy + 22.5), 0.9, 0.9);
        }
    }
    return image;
}

QImage BackdropGears() {
    // Seen in the middle of the dimmed screen: three meshing gears of light, the emblem's quill
    // leaning on them.
    const QSize size(330, 302);
    QImage image = NewImage(size.width(), size.height());
    QPainter painter(&image);
    Smooth(painter);
    struct GearSpec {
        QPointF centre;
        double outer, root;
        int teeth;
        double hole, turn;
        int alpha;
    } const gears[] = {
        {{132, 140}, 96, 82, 18, 34, 0.0, 70},
        {{247, 88}, 56, 46, 11, 18, 0.14, 58},
        {{238, 218}, 44, 36, 9, 14, 0.3, 50},
    };
    for (const GearSpec& g : gears) {
        const QPainterPath path = Gear(g.centre, g.outer, g.root, g.teeth, g.hole, g.turn);
        DrawShadow(painter, path, size, QPointF(0, 3), 6, WithAlpha(Qt::black, 70));
        QLinearGradient fill(g.centre.x(), g.centre.y() - g.outer, g.centre.x(), g.centre.y() + g.outer);
        fill.setColorAt(0, WithAlpha(kTealPale, g.alpha + 40));
        fill.setColorAt(1, WithAlpha(kTealLight, g.alpha - 10));
        painter.setPen(QPen(WithAlpha(Qt::white, 120), 1.2));
        painter.setBrush(fill);
        painter.drawPath(path);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(WithAlpha(Qt::white, 60), 1.5));
        painter.drawEllipse(g.centre, g.root * 0.72, g.root * 0.72);
    }
    const QPointF nib(92, 286);
    const double length = 230;
    const double lean = 118;
    const QPainterPath vane = QuillVane(nib, length, 52, lean);
    DrawShadow(painter, vane, size, QPointF(0, 4), 7, WithAlpha(Qt::black, 90));
    QLinearGradient vaneFill(nib.x(), nib.y() - length, nib.x() + lean, nib.y());
    vaneFill.setColorAt(0, WithAlpha(kAmberLight, 235));
    vaneFill.setColorAt(1, WithAlpha(kAmber, 225));
    painter.setPen(QPen(WithAlpha(Qt::white, 150), 1.2));
    painter.setBrush(vaneFill);
    painter.drawPath(vane);
    painter.save();
    painter.setClipPath(vane);
    painter.setPen(QPen(WithAlpha(QColor(0x9A, 0x5A, 0x12), 80), 1.2));
    for (int i = 1; i < 16; ++i) {
        const QPointF on = ShaftPoint(nib, length, lean, 0.24 + 0.76 * i / 16.0);
        painter.drawLine(on, on + QPointF(-38, 20));
        painter.drawLine(on, on + QPointF(22, 16));
    }
    painter.restore();
    painter.setPen(QPen(WithAlpha(kPaper, 240), 3, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(QuillShaft(nib, length, lean));
    return image;
}

// The preference icons share a tile: a rounded square lit from above, with a soft shadow.
void DrawIconTile(QPainter& painter, QColor top, QColor bottom) {
    QPainterPath tile;
    tile.addRoundedRect(QRectF(2.5, 2.5, 27, 27), 6, 6);
    DrawShadow(painter, tile, QSize(32, 32), QPointF(0, 1), 1, WithAlpha(kInkDeep, 120));
    QLinearGradient fill(0, 2.5, 0, 29.5);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setPen(QPen(WithAlpha(kInkDeep, 200), 1));
    painter.setBrush(fill);
    painter.drawPath(tile);
    painter.save();
    painter.setClipRect(QRectF(0, 0, 32, 12));
    painter.setPen(QPen(WithAlpha(Qt::white, 80), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(3.5, 3.5, 25, 25), 5, 5);
    painter.restore();
}

QImage PrefGeneral() {
    // General settings: a gear on the teal tile.
    QImage image = NewImage(32, 32);
    QPainter painter(&image);
    Smooth(painter);
    DrawIconTile(painter, kTealLight, kTeal);
    const QPainterPath gear = Gear(QPointF(16, 16), 10.5, 8, 8, 3.2, 0.2);
    DrawShadow(painter, gear, QSize(32, 32), QPointF(0, 0.8), 1, WithAlpha(kInkDeep, 110));
    QLinearGradient fill(0, 5.5, 0, 26.5);
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, kPaperShade);
    painter.setPen(QPen(WithAlpha(kInkDeep, 150), 0.8));
    painter.setBrush(fill);
    painter.drawPath(gear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAmber);
    painter.drawEllipse(QPointF(16, 16), 1.8, 1.8);
    return image;
}

QImage PrefGeneric() {
    // Any other group of settings: three sliders with amber knobs.
    QImage image = NewImage(32, 32);
    QPainter painter(&image);
    Smooth(painter);
    DrawIconTile(painter, kInkLight, kInk);
    const double knobs[] = {19.5, 11.5, 16.5};
    for (int i = 0; i < 3; ++i) {
        const double y = 10 + i * 6;
        painter.setPen(QPen(WithAlpha(kTealPale, 170), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8, y), QPointF(24, y));
        QRadialGradient knob(QPointF(knobs[i] - 0.6, y - 0.8), 3);
        knob.setColorAt(0, kAmberLight);
        knob.setColorAt(1, kAmber);
        painter.setPen(QPen(WithAlpha(kInkDeep, 170), 0.8));
        painter.setBrush(knob);
        painter.drawEllipse(QPointF(knobs[i], y), 2.6, 2.6);
    }
    return image;
}

QImage PrefWindow() {
    // Window settings: a small window with a widget on it.
    QImage image = NewImage(32, 32);
    QPainter painter(&image);
    Smooth(painter);
    DrawIconTile(painter, kInkLight, kInk);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(7.5, 8.5, 17, 15), 2, 2);
    DrawShadow(painter, frame, QSize(32, 32), QPointF(0, 0.8), 1, WithAlpha(kInkDeep, 140));
    QLinearGradient body(0, 8.5, 0, 23.5);
    body.setColorAt(0, kPaper);
    body.setColorAt(1, kPaperShade);
    painter.setPen(QPen(WithAlpha(kInkDeep, 200), 0.8));
    painter.setBrush(body);
    painter.drawPath(frame);
    // The title bar, with an amber button.
    painter.save();
    painter.setClipPath(frame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTeal);
    painter.drawRect(QRectF(7, 8, 18, 4));
    painter.restore();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAmberLight);
    painter.drawEllipse(QPointF(10, 10.3), 1, 1);
    // The widget on it.
    QPainterPath widget;
    widget.addRoundedRect(QRectF(15.5, 14.5, 7, 6), 1.5, 1.5);
    QLinearGradient teal(0, 14.5, 0, 20.5);
    teal.setColorAt(0, kTealLight);
    teal.setColorAt(1, kTeal);
    painter.setPen(QPen(WithAlpha(kInkDeep, 140), 0.7));
    painter.setBrush(teal);
    painter.drawPath(widget);
    painter.setPen(QPen(WithAlpha(kInkLight, 140), 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 15.5), QPointF(13, 15.5));
    painter.drawLine(QPointF(10, 18.5), QPointF(12.5, 18.5));
    painter.drawLine(QPointF(10, 21), QPointF(13, 21));
    return image;
}

// The engine's icon at a side of size pixels: the emblem on a rounded ink-blue tile. It is drawn
// on a grid of 256 units at every size (no scaled-down bitmap), so each size is sharp.
QImage EngineIcon(int size) {
    constexpr double kGrid = 256;
    QImage image = NewImage(size, size);
    QPainter painter(&image);
    Smooth(painter);
    painter.scale(size / kGrid, size / kGrid);
    // Small sizes give the tile more of the square and leave out its shadow.
    const bool small = size <= 32;
    const double margin = small ? 6 : 18;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(margin, margin, kGrid - 2 * margin, kGrid - 2 * margin - (small ? 0 : 6)), 54,
                        54);
    if (!small) DrawShadow(painter, tile, QSize(256, 256), QPointF(0, 6), 6, WithAlpha(kInkDeep, 150));
    QLinearGradient ground(0, margin, 0, kGrid - margin);
    ground.setColorAt(0, kInkLight);
    ground.setColorAt(0.6, kInk);
    ground.setColorAt(1, kInkDeep);
    painter.setPen(small ? Qt::NoPen : QPen(WithAlpha(kInkDeep, 230), 3));
    painter.setBrush(ground);
    painter.drawPath(tile);
    if (small) {
        // One pixel of light round the edge keeps the tile apart from a dark panel.
        const double pixel = kGrid / size;
        painter.setPen(QPen(WithAlpha(kTealLight, 110), pixel));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(margin, margin, kGrid - 2 * margin, kGrid - 2 * margin)
                                    .adjusted(pixel / 2, pixel / 2, -pixel / 2, -pixel / 2),
                                54, 54);
    }
    painter.save();
    painter.setClipPath(tile);
    QRadialGradient glow(QPointF(80, 40), 190);
    glow.setColorAt(0, WithAlpha(kTealLight, 90));
    glow.setColorAt(1, WithAlpha(kTealLight, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawRect(QRectF(0, 0, kGrid, kGrid));
    if (!small) {
        painter.setPen(QPen(WithAlpha(Qt::white, 70), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            QRectF(margin + 3, margin + 3, kGrid - 2 * margin - 6, kGrid - 2 * margin - 12), 51, 51);
    }
    painter.restore();
    DrawEmblem(painter, QPointF(134, 136), small ? 1.95 : 1.62);
    return image;
}

// The picture of the user's widgets folder in file managers: a folder with the emblem on its front.
QImage WidgetsFolder() {
    const QSize size(256, 256);
    QImage image = NewImage(size.width(), size.height());
    QPainter painter(&image);
    Smooth(painter);
    // The back with its tab.
    QPainterPath back;
    back.addRoundedRect(QRectF(22, 52, 212, 170), 14, 14);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(22, 36, 92, 40), 12, 12);
    back = back.united(tab);
    DrawShadow(painter, back, size, QPointF(0, 6), 6, WithAlpha(kInkDeep, 140));
    QLinearGradient backFill(0, 36, 0, 222);
    backFill.setColorAt(0, kInkLight);
    backFill.setColorAt(1, kInkDeep);
    painter.setPen(QPen(WithAlpha(kInkDeep, 230), 2.5));
    painter.setBrush(backFill);
    painter.drawPath(back);
    // A sheet of paper standing in it.
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(40, 62, 176, 80), 6, 6);
    QLinearGradient paper(0, 62, 0, 142);
    paper.setColorAt(0, kPaper);
    paper.setColorAt(1, kPaperShade);
    painter.setPen(QPen(WithAlpha(kInkDeep, 120), 1.5));
    painter.setBrush(paper);
    painter.drawPath(sheet);
    // The front, lit from above.
    QPainterPath front;
    front.moveTo(30, 98);
    front.lineTo(226, 98);
    front.quadTo(238, 98, 236, 110);
    front.lineTo(226, 210);
    front.quadTo(225, 222, 212, 222);
    front.lineTo(44, 222);
    front.quadTo(31, 222, 30, 210);
    front.lineTo(20, 110);
    front.quadTo(18, 98, 30, 98);
    front.closeSubpath();
    DrawShadow(painter, front, size, QPointF(0, -3), 4, WithAlpha(kInkDeep, 110));
    QLinearGradient frontFill(0, 98, 0, 222);
    frontFill.setColorAt(0, QColor(0x3A, 0x66, 0x8E));
    frontFill.setColorAt(1, kInk);
    painter.setPen(QPen(WithAlpha(kInkDeep, 230), 2.5));
    painter.setBrush(frontFill);
    painter.drawPath(front);
    painter.save();
    painter.setClipRect(QRectF(0, 96, 256, 14));
    painter.setPen(QPen(WithAlpha(Qt::white, 90), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(30, 101.5), QPointF(226, 101.5));
    painter.restore();
    DrawEmblem(painter, QPointF(130, 166), 0.74);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <Resources folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char* file;
        std::function<QImage()> draw;
    } images[] = {
        {"missing-image.png", MissingImage},   {"aboutbox-1.png", AboutPageOne},
        {"aboutbox-2.png", AboutPageTwo},      {"backdrop-tile.png", BackdropTile},
        {"backdrop-gears.png", BackdropGears}, {"pref-general.png", PrefGeneral},
        {"pref-generic.png", PrefGeneric},     {"pref-window.png", PrefWindow},
    };
    int failures = 0;
    const auto save = [&failures](const QImage& image, const QString& path) {
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };
    for (const auto& entry : images) save(entry.draw(), out.filePath(QString::fromLatin1(entry.file)));
    for (const int side : kEngineIconSides)
        save(EngineIcon(side), out.filePath(QStringLiteral("engine-icon-%1.png").arg(side)));
    // The folder's picture lies in the Resources folder beside the executable, not in the program.
    save(WidgetsFolder(),
         QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("WidgetsFolder.png")));
    return failures == 0 ? 0 : 1;
}
