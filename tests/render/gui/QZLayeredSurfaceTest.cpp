/*
 * Presents small hand-drawn pictures on a real layered surface and checks what comes back through
 * its client interface and its getters. The pixels' alpha, together with the constant alpha and
 * the click-through switch, decides the input region and whether a point accepts input. Mouse and
 * close events go in through Qt's own dispatch, so the filtering of transparent pixels is tested
 * on the path that real events take. A recording client keeps geometry reports, input types and
 * close requests in the order they arrive, and the tests compare whole sequences so that an extra
 * report fails as surely as a lost one.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <cstring>

#include "render/QZLayeredSurface.h"

namespace {

class RecordingClient final : public QZLayeredSurface::Client {
public:
    void OnSurfaceGeometryChanged(const QRect& frame) override { frames.push_back(frame); }
    bool OnSurfaceInput(QEvent* event) override {
        inputs.push_back(event->type());
        return true;
    }
    void OnSurfaceCloseRequested() override { ++closeRequests; }
    std::vector<QRect> frames;
    std::vector<QEvent::Type> inputs;
    int closeRequests = 0;
};

// Row by row: '#' opaque, '.' alpha 1, ' ' transparent.
QImage Picture(std::initializer_list<const char*> rows) {
    // The width is taken from the first row alone, so the list needs at least one row and no later
    // row may be shorter than the first, as the loop reads each row up to that width.
    const int width = static_cast<int>(std::strlen(*rows.begin()));
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_ARGB32_Premultiplied);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, row[x] == '#' ? 0xFF102030u : row[x] == '.' ? 0x01000000u : 0u);
        ++y;
    }
    return image;
}

TEST(QZLayeredSurface, TheInputRegionIsWhereThePixelsHaveAlpha) {
    RecordingClient client;
    QZLayeredSurface surface(client);
    ASSERT_TRUE(surface.Present(QPoint(10, 20),
                                Picture({" ##  .######  #", " ##  .######  #", "#####          ",
                                         "               ", "        ###### "}),
                                255));
    // Rows 0 and 1 have the same runs, so each run becomes one rectangle of height 2. The '.' at x
    // 5 has alpha 1 and still counts, which makes that run 7 wide (5 to 11) instead of 6.
    EXPECT_EQ(surface.InputRegion(),
              (std::vector<QRect>{QRect(1, 0, 2, 2), QRect(5, 0, 7, 2), QRect(14, 0, 1, 2), QRect(0, 2, 5, 1),
                                  QRect(8, 4, 6, 1)}));
    EXPECT_TRUE(surface.AcceptsInputAt({5, 1}));
    EXPECT_FALSE(surface.AcceptsInputAt({4, 1}));
    EXPECT_FALSE(surface.AcceptsInputAt({15, 0}));  // outside the window

    // Constant alpha 0 empties the region without losing the picture: alpha 90 brings all five
    // rectangles back with no new Present.
    surface.SetConstantAlpha(0);
    EXPECT_TRUE(surface.InputRegion().empty());
    EXPECT_FALSE(surface.AcceptsInputAt({5, 1}));
    surface.SetConstantAlpha(90);
    EXPECT_EQ(surface.InputRegion().size(), 5u);
    surface.SetClickThrough(true);
    EXPECT_TRUE(surface.InputRegion().empty());
    EXPECT_FALSE(surface.AcceptsInputAt({5, 1}));
}

TEST(QZLayeredSurface, AnInputRegionOfTooManyRectanglesKeepsEachRowsDrawnSpan) {
    RecordingClient client;
    QZLayeredSurface surface(client);
    // 400 rows of alternating pixels (80000 runs), then ten rows with one block.
    QImage image(400, 410, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < 400; ++y)
        for (int x = (y % 2); x < 400; x += 2) image.setPixel(x, y, 0xFF000000u);
    for (int y = 400; y < 410; ++y)
        for (int x = 10; x < 20; ++x) image.setPixel(x, y, 0xFF000000u);
    ASSERT_TRUE(surface.Present(QPoint(0, 0), image, 255));
    const std::vector<QRect>& region = surface.InputRegion();
    // Even rows are drawn from x 0 to 398 and odd rows from 1 to 399, so each span is 399 wide.
    // Neighbours differ and cannot merge, which leaves 400 rectangles, and the ten equal block
    // rows add one.
    ASSERT_EQ(region.size(), 401u);
    EXPECT_EQ(region[0], QRect(0, 0, 399, 1));
    EXPECT_EQ(region[1], QRect(1, 1, 399, 1));
    EXPECT_EQ(region.back(), QRect(10, 400, 10, 10));
    EXPECT_FALSE(surface.AcceptsInputAt({1, 0}));  // the pixel still decides inside the window
}

TEST(QZLayeredSurface, GeometryIsKeptAndReportedOnlyWhenItChanges) {
    RecordingClient client;
    QZLayeredSurface surface(client);
    const QImage image = Picture({"##", "##"});
    surface.Present(QPoint(5, 6), image, 255);
    surface.Present(QPoint(5, 6), image, 128);  // same place and size
    surface.MoveTo(QPoint(50, 60));
    surface.SetFrame(QRect(50, 60, 10, 3));
    EXPECT_EQ(surface.Frame(), QRect(50, 60, 10, 3));
    EXPECT_EQ(client.frames,
              (std::vector<QRect>{QRect(5, 6, 2, 2), QRect(50, 60, 2, 2), QRect(50, 60, 10, 3)}));
    // The kept image stays at the top-left of the larger window; the rest is transparent.
    EXPECT_EQ(surface.PresentedImage().size(), QSize(10, 3));
    EXPECT_NEAR(qAlpha(surface.PresentedImage().pixel(1, 1)), 128, 1);
    EXPECT_EQ(surface.PresentedImage().pixel(5, 1), 0u);
    // A null image is refused and leaves the frame as it was, although another position came with
    // it.
    EXPECT_FALSE(surface.Present(QPoint(0, 0), QImage(), 255));
    EXPECT_EQ(surface.Frame(), QRect(50, 60, 10, 3));
}

TEST(QZLayeredSurface, PressesOnTransparentPixelsAndTheirReleasesNeverReachTheClient) {
    RecordingClient client;
    QZLayeredSurface surface(client);
    surface.Present(QPoint(0, 0), Picture({"## ", "## "}), 255);
    surface.ShowSurface();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&surface, &event);
    };
    // Column 2 is transparent. The press there is dropped, and so are the move and release that
    // follow it over the opaque column 1, so the client never sees a release without its press.
    send(QEvent::MouseButtonPress, {2, 0}, Qt::LeftButton);
    send(QEvent::MouseMove, {1, 0}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {1, 0}, Qt::NoButton);
    EXPECT_TRUE(client.inputs.empty());
    send(QEvent::MouseMove, {1, 1}, Qt::NoButton);
    send(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton);
    send(QEvent::MouseMove, {2, 1}, Qt::LeftButton);  // the press holds the pointer, pixel or not
    send(QEvent::MouseButtonRelease, {2, 1}, Qt::NoButton);
    send(QEvent::MouseMove, {2, 1}, Qt::NoButton);  // onto a transparent pixel: the pointer left
    EXPECT_EQ(client.inputs,
              (std::vector<QEvent::Type>{QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseMove,
                                         QEvent::MouseButtonRelease, QEvent::Leave}));
    QCloseEvent close;
    QCoreApplication::sendEvent(&surface, &close);
    EXPECT_EQ(client.closeRequests, 1);
    // The close event stays unaccepted: the surface passes the request on and leaves the decision
    // to its client.
    EXPECT_FALSE(close.isAccepted());
}

}  // namespace
