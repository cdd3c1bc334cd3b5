// Draws the pictures of the widgets that come with the engine - the built-in "Welcome.widget" and
// "Update.widget" and the sample clock - into PNG files, in the engine's own style: ink-blue and
// teal surfaces lit from above, amber accents, rounded shapes and soft shadows. The PNGs in the
// widgets' folders are this program's output, committed so that every build shows the same pictures;
// scripts/draw-widget-images.sh builds and runs it again after a change here.
//
//     DrawWidgetImages <the resources folder, which holds Resources/ and samples/>
#include <QDir>
#include <QFont>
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
#include <vector>

#include "DrawingKit.h"

namespace {

// A card: a rounded ink-blue panel lit from above, a teal rim, a soft shadow below.
QImage Card(int width, int height, double radius) {
    QImage image = NewImage(width, height);
    QPainter p(&image);
    Smooth(p);
    // The body sits inside the image with 8 pixels free left and right, 6 above and 12 below. The
    // extra room below takes the shadow, which is shifted down by 4. A 340 by 210 card thus has a
    // body of 324 by 192.
    const QRectF body(8, 6, width - 16, height - 18);
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    DrawShadow(p, shape, image.size(), QPointF(0, 4), 5, WithAlpha(Qt::black, 140));
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, kInkLight);
    fill.setColorAt(0.45, kInk);
    fill.setColorAt(1, kInkDeep);
    p.setPen(QPen(WithAlpha(kTealLight, 200), 1.5));
    p.setBrush(fill);
    p.drawPath(shape);
    // A gloss over the upper third.
    QPainterPath gloss;
    // The gloss is inset by 2 on three sides so the rim stays clear of it, and its radius shrinks
    // by the same 2 to keep the corners parallel. With a body 192 high it is about 71 high and
    // ends near y 79. The shine below fades out at 40% of the body, near y 83, so hardly any white
    // is left at the gloss's lower edge to show as a line.
    gloss.addRoundedRect(body.adjusted(2, 2, -2, -body.height() * 0.62), radius - 2, radius - 2);
    QLinearGradient shine(body.topLeft(), QPointF(body.left(), body.top() + body.height() * 0.4));
    shine.setColorAt(0, WithAlpha(Qt::white, 46));
    shine.setColorAt(1, WithAlpha(Qt::white, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawPath(gloss);
    return image;
}

// A pill button in amber, with its label.
QImage Button(int width, int height, const QString& label, bool pressed) {
    QImage image = NewImage(width, height);
    QPainter p(&image);
    Smooth(p);
    // The body does not depend on pressed, so the up and down pictures of one size have the same
    // outline and can be swapped without the button's edge moving.
    const QRectF body(3, 2, width - 6, height - 6);
    QPainterPath shape;
    // A radius of half the height turns each end into a half circle: a 96 by 32 button has a body
    // 26 high and a radius of 13.
    shape.addRoundedRect(body, body.height() / 2, body.height() / 2);
    // A pressed button loses its shadow, takes darker ambers and has its label one pixel lower,
    // which together make it look pushed in.
    if (!pressed) DrawShadow(p, shape, image.size(), QPointF(0, 2), 2, WithAlpha(Qt::black, 120));
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, pressed ? kAmber : kAmberLight);
    fill.setColorAt(1, pressed ? kAmber.darker(120) : kAmber);
    p.setPen(QPen(kAmber.darker(140), 1));
    p.setBrush(fill);
    p.drawPath(shape);
    QFont font(QStringLiteral("Liberation Sans"));
    // The cast drops the fraction: a height of 32 gives 13 pixels, a height of 30 gives 12.
    font.setPixelSize(static_cast<int>(height * 0.42));
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInkDeep);
    p.drawText(body.translated(0, pressed ? 1 : 0), Qt::AlignCenter, label);
    return image;
}

// The engine's mark: a teal disc with an amber quill nib in it.
void DrawMark(QPainter& p, QPointF centre, double radius) {
    // The gradient's centre is moved up and to the left of the disc's, which puts the highlight
    // there. This function draws no shadow and leaves its own pen and brush set on the painter, so
    // a caller that draws afterwards has to set its own.
    QRadialGradient disc(centre - QPointF(radius * 0.3, radius * 0.4), radius * 1.4);
    disc.setColorAt(0, kTealPale);
    disc.setColorAt(0.5, kTealLight);
    disc.setColorAt(1, kTeal);
    p.setPen(QPen(kTealPale, 1.2));
    p.setBrush(disc);
    p.drawEllipse(centre, radius, radius);
    QPainterPath nib;
    // The nib's measures are fractions of s, so it scales with the disc and stays inside it. With
    // y growing downwards, the path starts at the writing point at the bottom, goes up the left
    // side to the top and returns down the right.
    const double s = radius * 0.62;
    nib.moveTo(centre + QPointF(0, s));
    nib.cubicTo(centre + QPointF(-s * 0.55, s * 0.1), centre + QPointF(-s * 0.45, -s * 0.6),
                centre + QPointF(0, -s));
    nib.cubicTo(centre + QPointF(s * 0.45, -s * 0.6), centre + QPointF(s * 0.55, s * 0.1),
                centre + QPointF(0, s));
    QLinearGradient gold(centre - QPointF(0, s), centre + QPointF(0, s));
    gold.setColorAt(0, kAmberLight);
    gold.setColorAt(1, kAmber);
    p.setPen(QPen(kAmber.darker(150), 1));
    p.setBrush(gold);
    p.drawPath(nib);
    p.setPen(QPen(kInkDeep, radius * 0.07, Qt::SolidLine, Qt::RoundCap));
    // The slit runs from just above the point to a little above the centre, where it ends inside
    // the breather hole drawn next. Moving one of them without the other can open a gap between
    // them.
    p.drawLine(centre + QPointF(0, s * 0.85), centre + QPointF(0, -s * 0.05));
    p.setBrush(kInkDeep);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre + QPointF(0, -s * 0.15), radius * 0.09, radius * 0.09);
}

QImage MarkImage(int size) {
    QImage image = NewImage(size, size);
    QPainter p(&image);
    Smooth(p);
    QPainterPath shape;
    // This ellipse only shapes the shadow, so its centre and radius have to match those given to
    // DrawMark. At size 64 the radius is 26.88 around y 31, which leaves about 4 pixels above and
    // 6 below for the shadow.
    shape.addEllipse(QPointF(size / 2.0, size / 2.0 - 1), size * 0.42, size * 0.42);
    DrawShadow(p, shape, image.size(), QPointF(0, 2), 3, WithAlpha(Qt::black, 110));
    DrawMark(p, QPointF(size / 2.0, size / 2.0 - 1), size * 0.42);
    return image;
}

// An arrow that circles round, for the update widget.
QImage RenewImage(int size) {
    QImage image = NewImage(size, size);
    QPainter p(&image);
    Smooth(p);
    const QPointF c(size / 2.0, size / 2.0);
    const double r = size * 0.34;
    QPainterPath disc;
    disc.addEllipse(c, size * 0.46, size * 0.46);
    DrawShadow(p, disc, image.size(), QPointF(0, 2), 3, WithAlpha(Qt::black, 110));
    QRadialGradient fill(c - QPointF(size * 0.15, size * 0.2), size * 0.7);
    fill.setColorAt(0, kTealLight);
    fill.setColorAt(1, kTeal.darker(130));
    p.setPen(QPen(kTealPale, 1.2));
    p.setBrush(fill);
    p.drawEllipse(c, size * 0.46, size * 0.46);
    p.setPen(QPen(kAmberLight, size * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at 100 degrees, just left of the top, and spans 290 to end at 390, which is 30
    // degrees. The 70 degrees left open at the upper right make room for the arrow head.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 100 * 16, 290 * 16);
    // The arrow head at the arc's start, pointing along it.
    const double a = qDegreesToRadians(100.0);
    // The sine is subtracted because y grows downwards while the angle runs anticlockwise. The
    // point is the start of the arc, on the middle of its stroke; the head's apex lies further
    // right, by 0.14 of the size.
    const QPointF tip(c.x() + std::cos(a) * r, c.y() - std::sin(a) * r);
    QPainterPath head;
    // The circle runs nearly level at 100 degrees, so the triangle points straight right, into the
    // gap, without being turned. Another start angle for the arc would need a turned head as well.
    head.moveTo(tip + QPointF(size * 0.14, 0));
    head.lineTo(tip + QPointF(-size * 0.05, -size * 0.12));
    head.lineTo(tip + QPointF(-size * 0.05, size * 0.12));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAmberLight);
    p.drawPath(head);
    return image;
}

// --- the clock

constexpr int kFace = 200;

QImage ClockFace() {
    QImage image = NewImage(kFace, kFace);
    QPainter p(&image);
    Smooth(p);
    // The centre is 2 pixels above the image's middle, at (100, 98), to leave more room for the
    // shadow below: the rim spans y 6 to 190. Everything on the face is placed from c, so hands
    // laid over it have to turn about that point and not about the middle of the image.
    const QPointF c(kFace / 2.0, kFace / 2.0 - 2);
    QPainterPath rim;
    rim.addEllipse(c, 92, 92);
    DrawShadow(p, rim, image.size(), QPointF(0, 4), 4, WithAlpha(Qt::black, 150));
    // The bezel: ink-blue, lit from above.
    QLinearGradient bezel(c - QPointF(0, 92), c + QPointF(0, 92));
    bezel.setColorAt(0, kInkLight.lighter(125));
    bezel.setColorAt(0.5, kInk);
    bezel.setColorAt(1, kInkDeep);
    p.setPen(QPen(kTealLight, 1.4));
    p.setBrush(bezel);
    p.drawEllipse(c, 92, 92);
    // The dial: warm paper, shaded to the edge.
    QRadialGradient dial(c - QPointF(18, 24), 110);
    dial.setColorAt(0, kPaper);
    dial.setColorAt(0.8, kPaper);
    dial.setColorAt(1, kPaperShade);
    p.setPen(QPen(kInkDeep, 1));
    p.setBrush(dial);
    p.drawEllipse(c, 80, 80);
    // Minute and hour marks.
    for (int i = 0; i < 60; ++i) {
        // Each minute is 6 degrees. Taking the sine for x and the negated cosine for y puts zero
        // at the top and runs clockwise like a clock: i = 15 gives 90 degrees, and its hour mark
        // goes from (164, 98) to (176, 98).
        const double a = qDegreesToRadians(i * 6.0);
        const bool hour = i % 5 == 0;
        const double outer = 76, inner = hour ? 64 : 71;
        p.setPen(QPen(hour ? kInk : kInkLight, hour ? 3.2 : 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(std::sin(a) * inner, -std::cos(a) * inner),
                   c + QPointF(std::sin(a) * outer, -std::cos(a) * outer));
    }
    // Numerals at the quarters.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(17);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    const char* numerals[] = {"12", "3", "6", "9"};
    for (int i = 0; i < 4; ++i) {
        const double a = qDegreesToRadians(i * 90.0);
        // A radius of 50 keeps the numerals inside the hour marks, which start at 64. The box for
        // the 12 covers y 36 to 60, just below its mark's rounded end. The box is centred on the
        // point, so one and two digits line up alike.
        const QPointF at = c + QPointF(std::sin(a) * 50, -std::cos(a) * 50);
        p.drawText(QRectF(at.x() - 16, at.y() - 12, 32, 24), Qt::AlignCenter,
                   QString::fromLatin1(numerals[i]));
    }
    // The engine's mark, small, under the 12.
    DrawMark(p, c + QPointF(0, 26), 9);
    return image;
}

// A hand pointing up; its pivot lies at (width / 2, pivotY), the clock's centre.
QImage Hand(int width, int height, int pivotY, double thickness, QColor color, bool counterweight) {
    // The pivot is not stored in the picture, so whatever turns the hand has to know pivotY, and a
    // change to it here must be made there too.
    QImage image = NewImage(width, height);
    QPainter p(&image);
    Smooth(p);
    const double x = width / 2.0;
    QPainterPath shape;
    // The outline widens from a point at y 2 to the full thickness just above the pivot, then runs
    // straight to the tail. The tail reaches 14 past the pivot with a counterweight, otherwise one
    // thickness. The hour hand, with its pivot at 52 and a thickness of 7, ends at y 59 in a
    // height of 62; height must leave that room or the tail is cut off.
    shape.moveTo(x, 2);
    shape.lineTo(x + thickness / 2, pivotY - thickness);
    shape.lineTo(x + thickness / 2, pivotY + (counterweight ? 14 : thickness));
    shape.lineTo(x - thickness / 2, pivotY + (counterweight ? 14 : thickness));
    shape.lineTo(x - thickness / 2, pivotY - thickness);
    shape.closeSubpath();
    QPainterPath soft = shape;
    DrawShadow(p, soft, image.size(), QPointF(1, 1.5), 1, WithAlpha(Qt::black, 90));
    QLinearGradient fill(QPointF(x - thickness / 2, 0), QPointF(x + thickness / 2, 0));
    fill.setColorAt(0, color.lighter(130));
    fill.setColorAt(1, color.darker(115));
    p.setPen(QPen(color.darker(150), 0.8));
    p.setBrush(fill);
    p.drawPath(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(color.darker(120));
    // The hub is 1.8 times as wide as the hand, so width has to allow for it: a thickness of 7
    // needs 12.6 of the hour hand's 14 pixels.
    p.drawEllipse(QPointF(x, pivotY), thickness * 0.9, thickness * 0.9);
    return image;
}

QImage Cap() {
    QImage image = NewImage(16, 16);
    QPainter p(&image);
    Smooth(p);
    // The highlight lies up and left of the cap's centre at (8, 8), in keeping with the light on
    // the other parts.
    QRadialGradient fill(QPointF(6, 6), 9);
    fill.setColorAt(0, kAmberLight);
    fill.setColorAt(1, kAmber.darker(120));
    p.setPen(QPen(kInkDeep, 1));
    p.setBrush(fill);
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    return image;
}

// The digital face's panel: a dark teal glass.
QImage DigitalPanel(int width, int height) {
    QImage image = NewImage(width, height);
    QPainter p(&image);
    Smooth(p);
    const QRectF body(6, 4, width - 12, height - 12);
    QPainterPath shape;
    shape.addRoundedRect(body, 14, 14);
    DrawShadow(p, shape, image.size(), QPointF(0, 3), 4, WithAlpha(Qt::black, 150));
    QLinearGradient bezel(body.topLeft(), body.bottomLeft());
    bezel.setColorAt(0, kInkLight.lighter(120));
    bezel.setColorAt(1, kInkDeep);
    p.setPen(QPen(kTealLight, 1.4));
    p.setBrush(bezel);
    p.drawPath(shape);
    // The glass is set 8 pixels inside the body, and the bezel already painted beneath shows as a
    // frame around it. At 200 by 90 the glass is 172 by 62. No digits are drawn here, just the
    // empty panel.
    const QRectF glass = body.adjusted(8, 8, -8, -8);
    QLinearGradient screen(glass.topLeft(), glass.bottomLeft());
    screen.setColorAt(0, kTeal.darker(260));
    screen.setColorAt(1, kInkDeep.darker(130));
    p.setPen(QPen(WithAlpha(kTealLight, 90), 1));
    p.setBrush(screen);
    p.drawRoundedRect(glass, 8, 8);
    // The shine reaches zero at the glass's middle, exactly where the rectangle filled with it
    // ends, so its lower edge cannot be seen. The two halves have to be changed together.
    QLinearGradient shine(glass.topLeft(), QPointF(glass.left(), glass.center().y()));
    shine.setColorAt(0, WithAlpha(Qt::white, 36));
    shine.setColorAt(1, WithAlpha(Qt::white, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawRoundedRect(glass.adjusted(2, 2, -2, -glass.height() / 2), 6, 6);
    return image;
}

// A small label plate under the analogue face for the date.
QImage DatePlate(int width, int height) {
    QImage image = NewImage(width, height);
    QPainter p(&image);
    Smooth(p);
    // The plate is left blank, as the date changes and cannot be part of a fixed picture. At 92 by
    // 26 its body is 84 by 20, with ends rounded by a radius of 10.
    const QRectF body(4, 2, width - 8, height - 6);
    QPainterPath shape;
    shape.addRoundedRect(body, body.height() / 2, body.height() / 2);
    DrawShadow(p, shape, image.size(), QPointF(0, 2), 2, WithAlpha(Qt::black, 120));
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, kInkLight);
    fill.setColorAt(1, kInkDeep);
    p.setPen(QPen(kTealLight, 1));
    p.setBrush(fill);
    p.drawPath(shape);
    return image;
}

bool Save(const QImage& image, const QString& path) {
    // The section drops what follows the last slash, leaving the folder, which is made along with
    // its missing parents. The result of mkpath is not looked at, since a folder that could not be
    // made shows up as a failed save below.
    QDir().mkpath(path.section('/', 0, -2));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing text needs Qt's font system, so the application object has to exist before the first
    // picture with a label. It also takes Qt's own options out of argc and argv, which is why the
    // arguments are counted after it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: DrawWidgetImages <resources folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString welcome = root + "/Resources/Welcome.widget/Contents/Resources/";
    const QString update = root + "/Resources/Update.widget/Contents/Resources/";
    const QString clock = root + "/samples/Clock.widget/Contents/Resources/";
    bool ok = true;
    // Using &= rather than && means Save runs for each picture even after one has failed, so a
    // single run reports all the files that could not be written. One failure still makes the exit
    // code 1; wrong usage gives 2.
    ok &= Save(Card(340, 210, 18), welcome + "card.png");
    ok &= Save(MarkImage(64), welcome + "mark.png");
    ok &= Save(Button(96, 32, QStringLiteral("Got it"), false), welcome + "button.png");
    ok &= Save(Button(96, 32, QStringLiteral("Got it"), true), welcome + "button-down.png");
    ok &= Save(Card(320, 150, 16), update + "card.png");
    ok &= Save(RenewImage(56), update + "renew.png");
    ok &= Save(Button(80, 30, QStringLiteral("OK"), false), update + "button.png");
    ok &= Save(Button(80, 30, QStringLiteral("OK"), true), update + "button-down.png");
    ok &= Save(ClockFace(), clock + "face.png");
    // From tip to pivot the hands measure 50, 72 and 76 pixels. The minute hand thus just reaches
    // the minute marks, which start at 71, and the second hand reaches their outer end at 76.
    ok &= Save(Hand(14, 62, 52, 7, kInk, false), clock + "hour.png");
    ok &= Save(Hand(12, 84, 74, 5, kInkLight, false), clock + "minute.png");
    ok &= Save(Hand(8, 96, 78, 2, kAlert, true), clock + "second.png");
    ok &= Save(Cap(), clock + "cap.png");
    ok &= Save(DigitalPanel(200, 90), clock + "digital.png");
    ok &= Save(DatePlate(92, 26), clock + "date.png");
    return ok ? 0 : 1;
}
