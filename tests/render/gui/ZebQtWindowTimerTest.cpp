// The Qt window timer behind an animator, on a real event loop and the real clock.
#include "render/ZebQtWindowTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/QZRef.h"
#include "render/FadeAnimation.h"
#include "render/QZAnimator.h"

namespace {

TEST(ZebQtWindowTimerTest, PeriodsAreClampedToThePlatformMinimum) {
    ZebQtWindowTimer timer([] {});
    const std::pair<int, int> cases[] = {{0, 10}, {1, 10}, {-7, 10}, {10, 10}, {250, 250}};
    for (const auto& [asked, effective] : cases) {
        timer.Start(asked);
        EXPECT_TRUE(timer.IsActive());
        EXPECT_EQ(timer.GetPeriod(), effective) << asked;
    }
    timer.Stop();
    EXPECT_FALSE(timer.IsActive());
    EXPECT_EQ(timer.GetPeriod(), 0);
}

struct Opacity {
    int value = -1;
    int steps = 0;
};

TEST(ZebQtWindowTimerTest, AnimatorDrivenByTheTimerRunsAFadeToItsEndAndStopsTheTimer) {
    // The timer outlives the animator, whose destruction stops it.
    QZAnimator* driven = nullptr;
    ZebQtWindowTimer timer([&driven] { driven->OnTimer(); });
    QZAnimator animator;
    driven = &animator;
    animator.SetTimerCallback(&ZebDriveWindowTimer, &timer);

    Opacity target;
    auto fade =
        QZRef<FadeAnimation<Opacity>>::Make(0, 255, target, 120, kZebEaseInOut, [](Opacity& o, int v) {
            o.value = v;
            ++o.steps;
        });
    ASSERT_TRUE(animator.Add(fade.Get()));
    EXPECT_TRUE(timer.IsActive());

    QElapsedTimer elapsed;
    elapsed.start();
    while (animator.IsRunning() && elapsed.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_FALSE(animator.IsRunning());
    EXPECT_FALSE(timer.IsActive());
    EXPECT_EQ(target.value, 255);
    EXPECT_TRUE(fade->IsFinished());
    EXPECT_GE(elapsed.elapsed(), 119);  // whole milliseconds on both clocks
    // Steps come at the timer's period, not once per millisecond.
    EXPECT_LE(target.steps, 120 / kZebMinTimerPeriodMs + 2);
    EXPECT_GE(target.steps, 2);
}

}  // namespace
