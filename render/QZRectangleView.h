#pragma once
// QZRectangleView: an axis-aligned rectangle over the view's frame, optionally with quarter-circle
// corners, filled and outlined as its shape view says (the veil and the light of the backdrop).
// Its size is the explicit width and height; its natural size is (0, 0).
#include "render/QZShapeView.h"

class QPainter;

class QZRectangleView : public QZShapeView {
public:
    QZRectangleView() = default;

    int GetCornerRadius() const { return m_cornerRadius; }

    void Draw(QPainter& painter) override;

protected:
    ~QZRectangleView() override = default;

private:
    int m_cornerRadius = 0;
};
