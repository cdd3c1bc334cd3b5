#pragma once
// QZShapeView: a view whose content is a filled area with an optional outline, filled with one
// colour or with a two-colour linear gradient. The kinds of shape derive from it and draw; the base
// draws nothing. Shapes take no input (the base hit test never hits), so presses on them reach the
// window behind. Every alpha is scaled by the view's opacity when drawn.
// Made by the engine for itself (no owner; the window comes when the view is added).
#include "core/QZColor.h"
#include "render/QZView.h"

class QZShapeView : public QZView {
public:
    QZShapeView() = default;

    // Fills with one colour from now on; marks for display only when the colour changed.
    void SetFillColor(const QZColor& color);
    // Fills with a gradient from now on (angle in degrees, clockwise from left-to-right). Does not
    // mark for display: it is set before the view is first drawn.
    void SetGradient(const QZColor& start, const QZColor& end, int angle);

    bool HasSolidFill() const { return m_solidFill; }
    bool HasGradient() const { return m_gradient; }
    const QZColor& GetFillColor() const { return m_fillColor; }
    const QZColor& GetStrokeColor() const { return m_strokeColor; }
    int GetStrokeWidth() const { return m_strokeWidth; }
    const QZColor& GetGradientStart() const { return m_gradientStart; }
    const QZColor& GetGradientEnd() const { return m_gradientEnd; }
    int GetGradientAngle() const { return m_gradientAngle; }

protected:
    ~QZShapeView() override = default;

private:
    bool m_solidFill = false;
    bool m_gradient = false;
    QZColor m_strokeColor{0, 0, 0, 0};
    int m_strokeWidth = 0;
    QZColor m_fillColor{0, 0, 0, 0};
    QZColor m_gradientStart{255, 0, 0, 0};
    QZColor m_gradientEnd{255, 0, 0, 0};
    int m_gradientAngle = 0;
};
