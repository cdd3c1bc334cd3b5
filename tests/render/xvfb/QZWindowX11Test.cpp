// A real window on a private X server: the pixels the server holds keep their alpha, presents reach
// it without an event loop, the input shape follows the alpha, and a click on a transparent pixel
// reaches the window below while a click on a drawn pixel reaches the view.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <algorithm>

#include "render/QZLayeredSurface.h"
#include "render/QZWindow.h"
#include "tests/render/gui/ViewTestSupport.h"
#include "tests/render/xvfb/XvfbServer.h"
#include "tests/render/xvfb/XvfbTestSupport.h"

namespace {

using viewtest::BoxView;
using viewtest::Make;

QRgb PremultipliedAt(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// An opaque window that counts the presses it receives.
class BelowWindow final : public QRasterWindow {
public:
    std::vector<QPoint> presses;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(0, 0), size()), QColor(90, 90, 90));
    }
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->position().toPoint()); }
};

class QZWindowX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_SKIP_WITHOUT_XVFB();
        ASSERT_TRUE(window.Create());
    }
    QZView* AddBox(ZebObject* owner, QColor color, QRect frame) {
        auto view = Make<BoxView>(owner, color, frame.size());
        view->SetPosition(frame.topLeft());
        window.AddView(view.Get());
        return view.Get();
    }
    void ShowAt(QPoint origin) {
        window.SetFrame(QRect(origin, QSize(1, 1)));
        window.Render();
        window.ShowWindow(true);
        ASSERT_TRUE(xvfbtest::WaitFor([&] { return window.GetSurface()->isExposed(); }));
    }

    viewtest::FakeRuntime runtime;
    QZWindow window;
};

TEST_F(QZWindowX11Test, TheServerHoldsThePixelsWithTheirAlphaAndGetsPresentsAtOnce) {
    QZView* translucent = AddBox(nullptr, QColor(255, 0, 0, 128), QRect(0, 0, 40, 40));
    AddBox(nullptr, QColor(0, 0, 255), QRect(40, 0, 40, 40));
    ShowAt(QPoint(200, 200));
    EXPECT_TRUE(window.GetSurface()->HasNativeInputShape());

    QImage grabbed = xvfbtest::GrabFromServer(*window.GetSurface());
    ASSERT_EQ(grabbed.size(), QSize(80, 40));
    EXPECT_EQ(PremultipliedAt(grabbed, 10, 10), qPremultiply(qRgba(255, 0, 0, 128)));
    EXPECT_EQ(PremultipliedAt(grabbed, 60, 10), 0xFF0000FFu);

    // Without the event loop: a render and an opacity change are on the server when the calls return.
    translucent->SetOpacity(0);
    window.Render();
    window.SetOpacity(128);
    grabbed = xvfbtest::GrabFromServer(*window.GetSurface());
    EXPECT_EQ(qAlpha(PremultipliedAt(grabbed, 10, 10)), 0);
    EXPECT_NEAR(qAlpha(PremultipliedAt(grabbed, 60, 10)), 128, 1);

    const std::vector<std::string> state = xvfbtest::AtomProperty(*window.GetSurface(), "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"), state.end());
}

TEST_F(QZWindowX11Test, TheInputShapeFollowsTheAlphaAndClickThroughEmptiesIt) {
    AddBox(nullptr, QColor(0, 255, 0), QRect(0, 0, 30, 30));
    AddBox(nullptr, QColor(0, 255, 0, 1), QRect(50, 50, 30, 30));
    ShowAt(QPoint(100, 100));
    auto sorted = [](std::vector<QRect> rects) {
        std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) { return a.y() < b.y(); });
        return rects;
    };
    EXPECT_EQ(sorted(xvfbtest::InputShapeOnServer(*window.GetSurface())),
              (std::vector<QRect>{QRect(0, 0, 30, 30), QRect(50, 50, 30, 30)}));
    window.GetSurface()->SetClickThrough(true);
    EXPECT_TRUE(xvfbtest::InputShapeOnServer(*window.GetSurface()).empty());
    window.GetSurface()->SetClickThrough(false);
    EXPECT_EQ(xvfbtest::InputShapeOnServer(*window.GetSurface()).size(), 2u);
}

TEST_F(QZWindowX11Test, ClicksOnTransparentPixelsReachTheWindowBelow) {
    const std::string xdotool = xvfbtest::FindProgram("xdotool");
    if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    BelowWindow below;
    below.setFlags(Qt::Window | Qt::FramelessWindowHint);
    below.setGeometry(100, 100, 300, 300);
    below.show();
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return below.isExposed(); }));

    auto element = viewtest::MakeElement("img", {"onMouseDown"});
    AddBox(element.get(), QColor(200, 0, 0), QRect(0, 0, 50, 50));
    AddBox(nullptr, QColor(0, 0, 200, 100), QRect(100, 100, 50, 50));
    ShowAt(QPoint(150, 150));

    auto click = [&](int x, int y) {
        return xvfbtest::RunProgram(
            {xdotool, "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    };
    // (250, 170) is (100, 20) in the widget window: nothing is drawn there.
    ASSERT_EQ(click(250, 170), 0);
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return !below.presses.empty(); }));
    EXPECT_EQ(below.presses.front(), QPoint(150, 70));
    EXPECT_TRUE(runtime.events.empty());

    // (170, 170) is (20, 20): on the view, which takes the press.
    ASSERT_EQ(click(170, 170), 0);
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return !runtime.events.empty(); }));
    EXPECT_EQ(runtime.events.front().Label(), "img/onMouseDown");
    EXPECT_EQ(runtime.events.front().viewPoint, QPoint(20, 20));
    EXPECT_EQ(below.presses.size(), 1u);
}

// A picture whose alpha changes at every pixel would need more input-shape rectangles than one
// request to the server may carry, and such a request closes the display connection.
TEST(QZLayeredSurfaceX11, AnInputShapeTooFineForOneRequestIsCoarsened) {
    QZ_SKIP_WITHOUT_XVFB();
    struct Client final : QZLayeredSurface::Client {
        void OnSurfaceGeometryChanged(const QRect&) override {}
        bool OnSurfaceInput(QEvent*) override { return true; }
        void OnSurfaceCloseRequested() override {}
    } client;
    QZLayeredSurface surface(client);
    QImage checkers(2048, 2048, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < checkers.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(checkers.scanLine(y));
        for (int x = 0; x < checkers.width(); ++x) row[x] = (x + y) % 2 == 0 ? 0xFF000000u : 0u;
    }
    ASSERT_TRUE(surface.Present(QPoint(0, 0), checkers, 255));
    surface.ShowSurface();
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return surface.isExposed(); }));
    const std::vector<QRect> onServer = xvfbtest::InputShapeOnServer(surface);
    EXPECT_FALSE(onServer.empty());
    EXPECT_EQ(onServer.size(), surface.InputRegion().size());
    // Presses on the transparent pixels inside the coarser shape are still dropped by the window.
    EXPECT_TRUE(surface.AcceptsInputAt({0, 0}));
    EXPECT_FALSE(surface.AcceptsInputAt({1, 0}));
}

}  // namespace
