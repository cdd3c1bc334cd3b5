// Rectangle views: no fill draws nothing, solid fills and gradients with every alpha scaled by the
// view's opacity in integers (exact premultiplied pixels), a gradient's angle across the frame, the
// switch from gradient to solid, and presses passing through to the window.
#include <gtest/gtest.h>

#include "render/QZContainerView.h"
#include "render/QZRectangleView.h"
#include "render/QZWindow.h"
#include "tests/render/gui/ViewTestSupport.h"

namespace {

using viewtest::Make;
using viewtest::PixelAt;

class QZRectangleViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create());
        window.SetFrame(QRect(0, 0, 120, 100));
        view = Make<QZRectangleView>();
        rect()->SetPosition(QPoint(10, 0));
        rect()->SetWidth(100);
        rect()->SetHeight(100);
        window.AddView(view.Get());
    }
    QZRectangleView* rect() { return static_cast<QZRectangleView*>(view.Get()); }
    // Draws the view alone, whatever its opacity (the tree would skip it at 0).
    QImage DrawView() {
        QImage image(120, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        rect()->Draw(painter);
        return image;
    }

    viewtest::FakeRuntime runtime;
    QZWindow window;
    QZRef<QZView> view;
};

bool AllTransparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0) return false;
    return true;
}

TEST_F(QZRectangleViewTest, WithoutAFillNothingIsDrawn) {
    EXPECT_FALSE(rect()->HasSolidFill() || rect()->HasGradient());
    EXPECT_TRUE(AllTransparent(DrawView()));
}

TEST_F(QZRectangleViewTest, SolidFillAlphaScalesWithTheOpacityInIntegers) {
    struct Case {
        int alpha, opacity;
        QRgb pixel;  // premultiplied, as the window's image holds it
    } cases[] = {
        {153, 255, 0x99000000},  // the backdrop's veil
        {153, 128, 0x4C000000},  // 153 x 128 / 255 = 76.8, truncated
        {255, 0, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        rect()->SetFillColor(QZColor{c.alpha, 0, 0, 0});
        rect()->SetOpacity(c.opacity);
        const QImage image = DrawView();
        EXPECT_EQ(PixelAt(image, 10, 0), c.pixel);
        EXPECT_EQ(PixelAt(image, 109, 99), c.pixel);
        EXPECT_EQ(PixelAt(image, 9, 50), 0u);
    }
    // A colour with channels: premultiplied exactly.
    rect()->SetFillColor(QZColor{128, 255, 100, 0});
    rect()->SetOpacity(255);
    EXPECT_EQ(PixelAt(DrawView(), 50, 50), qPremultiply(qRgba(255, 100, 0, 128)));
}

TEST_F(QZRectangleViewTest, GradientRunsAlongItsAngleAcrossTheWholeFrame) {
    // Angle 90: top to bottom, from black at alpha 60 to white at alpha 0.
    rect()->SetGradient(QZColor{60, 0, 0, 0}, QZColor{0, 255, 255, 255}, 90);
    rect()->SetOpacity(255);
    QImage image = DrawView();
    for (int x : {10, 60, 109}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(qAlpha(PixelAt(image, x, 0)), 60, 1);
        EXPECT_EQ(qRed(PixelAt(image, x, 0)), 0);
        EXPECT_LE(qAlpha(PixelAt(image, x, 99)), 1);
        EXPECT_EQ(PixelAt(image, x, 40), PixelAt(image, 10, 40));  // rows are even
    }
    EXPECT_EQ(PixelAt(image, 9, 0), 0u);
    // Mixed channel by channel: halfway, alpha 30 of a mid grey (not black, as premultiplied mixing
    // of a transparent white would give).
    const QRgb middle = qUnpremultiply(PixelAt(image, 50, 50));
    EXPECT_NEAR(qAlpha(middle), 30, 2);
    EXPECT_NEAR(qRed(middle), 127, 6);

    // Angle 0: left to right; opacity scales both ends.
    rect()->SetGradient(QZColor{255, 255, 0, 0}, QZColor{255, 0, 0, 255}, 0);
    rect()->SetOpacity(128);
    image = DrawView();
    EXPECT_NEAR(qAlpha(PixelAt(image, 10, 50)), 128, 1);
    EXPECT_GE(qRed(PixelAt(image, 10, 50)), 126);
    EXPECT_GE(qBlue(PixelAt(image, 109, 50)), 126);
    EXPECT_LE(qRed(PixelAt(image, 109, 50)), 2);
}

TEST_F(QZRectangleViewTest, TheSameFillColourSwitchesToSolidWithoutARedraw) {
    rect()->SetFillColor(QZColor{255, 0, 0, 255});
    window.GetRootView()->UpdateLayoutTree();  // the render consumed the mark
    rect()->SetGradient(QZColor{255, 255, 0, 0}, QZColor{255, 0, 255, 0}, 45);
    EXPECT_TRUE(rect()->HasGradient());
    EXPECT_FALSE(rect()->NeedsDisplay());  // the gradient is set before a first draw
    rect()->SetFillColor(QZColor{255, 0, 0, 255});
    EXPECT_FALSE(rect()->NeedsDisplay());
    EXPECT_TRUE(rect()->HasSolidFill());
    EXPECT_FALSE(rect()->HasGradient());
    EXPECT_EQ(PixelAt(DrawView(), 60, 50), 0xFF0000FFu);
    rect()->SetFillColor(QZColor{255, 0, 255, 0});
    EXPECT_TRUE(rect()->NeedsDisplay());
}

TEST_F(QZRectangleViewTest, PressesPassThroughToTheWindow) {
    rect()->SetFillColor(QZColor{255, 0, 0, 0});
    EXPECT_FALSE(rect()->HitTest(50, 50));
    for (int kind : {QZWindow::kLookupMouse, QZWindow::kLookupMultiClick, QZWindow::kLookupDrag})
        EXPECT_EQ(window.ViewAtPoint(50, 50, kind), nullptr);
}

}  // namespace
