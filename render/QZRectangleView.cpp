#include "render/QZRectangleView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A colour with its alpha scaled by the view's opacity, in integers, as the veil's 153 at opacity 128
// gives 76.
QColor Scaled(const QZColor& color, int opacity) {
    return QColor(color.red, color.green, color.blue, std::clamp(color.alpha * opacity / 255, 0, 255));
}

// A gradient at an angle over a rectangle: the line through its centre at that angle, from where the
// first corner projects onto it to where the last one does, so the start colour just touches one
// corner and the end colour the opposite one. Colours are mixed channel by channel, unpremultiplied.
QLinearGradient GradientOver(const QRectF& r, double degrees, const QColor& start, const QColor& end) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const QPointF direction(std::cos(radians), std::sin(radians));
    const QPointF centre = r.center();
    const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
    double low = 0;
    double high = 0;
    for (const QPointF& corner : corners) {
        const QPointF d = corner - centre;
        const double projected = d.x() * direction.x() + d.y() * direction.y();
        low = std::min(low, projected);
        high = std::max(high, projected);
    }
    QLinearGradient gradient(centre + direction * low, centre + direction * high);
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    return gradient;
}

}  // namespace

void QZRectangleView::Draw(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect bounds = GetBounds();
    const QRectF r(bounds);
    const int opacity = GetOpacity();
    const bool rounded = m_cornerRadius >= 1;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    if (rounded) {
        const qreal d = 2.0 * m_cornerRadius;
        path.arcMoveTo(r.x(), r.y(), d, d, 180);
        path.arcTo(r.x(), r.y(), d, d, 180, -90);
        path.arcTo(r.right() - d, r.y(), d, d, 90, -90);
        path.arcTo(r.right() - d, r.bottom() - d, d, d, 0, -90);
        path.arcTo(r.x(), r.bottom() - d, d, d, 270, -90);
        path.closeSubpath();
    }
    if (HasSolidFill() || HasGradient()) {
        QBrush brush;
        if (HasSolidFill()) {
            brush = QBrush(Scaled(GetFillColor(), opacity));
        } else {
            brush = QBrush(GradientOver(r, GetGradientAngle(), Scaled(GetGradientStart(), opacity),
                                        Scaled(GetGradientEnd(), opacity)));
        }
        if (rounded) {
            painter.fillPath(path, brush);
        } else {
            painter.fillRect(r, brush);
        }
    }
    if (GetStrokeColor().alpha > 0 && GetStrokeWidth() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Scaled(GetStrokeColor(), opacity), GetStrokeWidth()));
        if (rounded) {
            painter.drawPath(path);
        } else {
            painter.drawRect(r);
        }
    }
}
