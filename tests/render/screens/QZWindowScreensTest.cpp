// Positions per monitor on two screens side by side (the offscreen platform with two-screens.json):
// left 1920x1080 at the origin (primary), right 1280x1024 beside it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "render/QZWindow.h"
#include "tests/render/gui/ViewTestSupport.h"

namespace {

const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1280, 1024);

QZWindowPosition Record(QRect monitor, QRect window) {
    return {QZScreenRect::FromQRect(monitor), QZScreenRect::FromQRect(window)};
}

class QZWindowScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with offscreen:configfile=two-screens.json";
        ASSERT_TRUE(window.Create());
        auto view = viewtest::Make<viewtest::BoxView>(nullptr, QColor(Qt::red), QSize(100, 100));
        view->SetPosition(QPoint(0, 0));
        window.AddView(view.Get());
        window.SetFrame(QRect(960, 540, 100, 100));
        window.Render();
    }
    QZWindow window;
};

TEST_F(QZWindowScreensTest, TheWindowRemembersOnePlacePerMonitor) {
    EXPECT_EQ(QZWindow::MonitorRects(), (std::vector<QRect>{kLeft, kRight}));
    window.MoveTo(2000, 100);
    window.MoveTo(2100, 200);
    window.MoveTo(30, 40);
    const std::vector<QZWindowPosition>& list = window.GetPositions();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], Record(kRight, QRect(2100, 200, 100, 100)));
    EXPECT_EQ(list[1], Record(kLeft, QRect(30, 40, 100, 100)));
    // Entirely off every screen: nothing is recorded.
    window.MoveTo(-500, -500);
    EXPECT_EQ(window.GetPositions().size(), 2u);
}

TEST_F(QZWindowScreensTest, RestoringPlacesTheWindowOnTheMonitorOfTheLatestRecord) {
    window.RestorePositionsOnMonitor(
        {Record(kLeft, QRect(10, 10, 100, 100)), Record(kRight, QRect(2500, 300, 100, 100))});
    EXPECT_EQ(window.GetWindowRect(), QRect(2500, 300, 100, 100));
    // A record from a monitor that is gone is carried over to the one nearest to it.
    window.RestorePositionsOnMonitor(
        {Record(QRect(0, 0, 1920, 1080).translated(0, 2000), QRect(960, 2540, 100, 100))});
    EXPECT_EQ(window.GetWindowRect(), QRect(960, 540, 100, 100));
}

TEST_F(QZWindowScreensTest, PlacementOnAnotherMonitorCarriesTheLatestPlaceOver) {
    window.RestorePositionsOnMonitor({Record(kLeft, QRect(960, 540, 100, 100))});
    window.PlaceOnMonitor(kRight);
    EXPECT_EQ(window.GetWindowRect(), QRect(1920 + 640, 512, 100, 100));
    // Without any record the window is centred on the primary work area.
    std::vector<QZWindowPosition> none;
    QZWindow fresh;
    ASSERT_TRUE(fresh.Create());
    fresh.SetFrame(QRect(5, 5, 100, 100));
    fresh.RestorePositionsOnMonitor(none);
    fresh.PlaceOnMonitor(std::nullopt);
    EXPECT_EQ(fresh.GetWindowRect(), QRect(910, 326, 100, 100));
    // A stored monitor of no size cannot guide the placement: centred as well.
    fresh.RestorePositionsOnMonitor({Record(QRect(50, 50, 0, 0), QRect(50, 50, 100, 100))});
    EXPECT_EQ(fresh.GetWindowRect(), QRect(910, 326, 100, 100));
}

}  // namespace
