/*
 * Holds the fill state of a shape: each setter raises its own flag and lowers the other, so the
 * latest call decides.
 */
#include "render/QZShapeView.h"

void QZShapeView::SetFillColor(const QZColor& color) {
    if (!(color == m_fillColor)) {
        m_fillColor = color;
        SetNeedsDisplay(true);
    }
    m_solidFill = true;
    m_gradient = false;
}

void QZShapeView::SetGradient(const QZColor& start, const QZColor& end, int angle) {
    m_gradientStart = start;
    m_gradientEnd = end;
    m_gradientAngle = angle;
    m_solidFill = false;
    m_gradient = true;
}
