// Fades, moves and slides: eased values on the way, the exact end value last, and the synchronous
// runs that drive them.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/QZRef.h"
#include "render/FadeAnimation.h"
#include "render/MoveAnimation.h"
#include "render/SlideAnimation.h"
#include "render/ZebAnimations.h"
#include "tests/render/AnimationTestSupport.h"

namespace {

using anim_test::Target;

// The base supplies the clock that the tests read, advance by hand and watch for sleeps, so
// elapsed times are exact and no test depends on real time.
class TimedAnimationTest : public ::testing::Test, protected anim_test::ClockFixture {};

TEST_F(TimedAnimationTest, FadeRunEndsOnItsExactEndValueForEveryEasing) {
    for (int kind = 0; kind <= 3; ++kind) {
        Target target;
        FadeAnimation<Target> fade(0, 255, target, 350, kind, &Target::SetValue, &Target::Stepped);
        const ZebTick start = clock.NowMs();
        EXPECT_TRUE(fade.Run());
        // Stops the test here when fewer than two values came, because the index size() - 2 below
        // would otherwise wrap around.
        ASSERT_GE(target.values.size(), 2u) << kind;
        EXPECT_EQ(target.values.back(), 255) << kind;
        // Every step before the last one is an eased value below the end (the rule stops short of 255).
        EXPECT_TRUE(std::is_sorted(target.values.begin(), target.values.end())) << kind;
        EXPECT_LT(target.values[target.values.size() - 2], 255) << kind;
        // The step callback runs after every step but the last.
        EXPECT_EQ(target.stepCallbacks, static_cast<int>(target.values.size()) - 1) << kind;
        // The run may pass its duration, since it notices the end on waking from a sleep, but by
        // less than one timer period.
        EXPECT_GE(clock.NowMs() - start, 350u) << kind;
        EXPECT_LT(clock.NowMs() - start, 350u + kZebMinTimerPeriodMs) << kind;
        EXPECT_TRUE(fade.IsFinished());
        EXPECT_FALSE(fade.IsActive());
    }
}

TEST_F(TimedAnimationTest, FadeStepsFollowTheEasedFractionOfTheElapsedTime) {
    Target target;
    FadeAnimation<Target> fade(255, 0, target, 400, kZebEaseOut, &Target::SetValue);
    // Stepping by hand needs a start tick first, because the fraction is the time since that tick
    // over the duration.
    fade.SetStartTick(clock.NowMs());
    clock.Advance(100);
    EXPECT_TRUE(fade.Step());
    clock.Advance(100);
    EXPECT_TRUE(fade.Step());
    // 100 and 200 of 400 ms give the fractions 0.25 and 0.5; the 2 is the ease-out kind passed
    // above.
    EXPECT_EQ(target.values, (std::vector<int>{ZebEase(255, 0, 0.25, 2), ZebEase(255, 0, 0.5, 2)}));
}

TEST_F(TimedAnimationTest, ZeroOrNegativeDurationEndsAtOnceWithTheEndValue) {
    for (int duration : {0, -5}) {
        Target target;
        FadeAnimation<Target> fade(10, 200, target, duration, kZebEaseIn, &Target::SetValue,
                                   &Target::Stepped);
        // The first step is also the last here: one value is set, the start value 10 is not shown,
        // and the step callback has no earlier step to follow.
        fade.Run();
        EXPECT_EQ(target.values, std::vector<int>{200}) << duration;
        EXPECT_EQ(target.stepCallbacks, 0);

        Target moved;
        MoveAnimation<Target> move(0, 0, 30, -40, moved, duration, kZebEaseInOut, &Target::SetPoint);
        move.Run();
        EXPECT_EQ(moved.points, (std::vector<std::pair<int, int>>{{30, -40}})) << duration;
    }
    // Covers both durations and both animations: a run that is over at once must not wait even one
    // period.
    EXPECT_EQ(clock.SleepCount(), 0);
}

TEST_F(TimedAnimationTest, AnimationWhoseTimeHasPassedAppliesItsEndAtTheFirstStep) {
    Target target;
    MoveAnimation<Target> move(5, 5, 105, 55, target, 300, kZebEaseInOut, &Target::SetPoint,
                               &Target::Stepped);
    move.SetStartTick(clock.NowMs());
    clock.Advance(1000);
    // False means that no further step is due. The 1000 ms are far beyond the 300, and the end
    // point is set without a value from beyond the range.
    EXPECT_FALSE(move.Step());
    EXPECT_EQ(target.points, (std::vector<std::pair<int, int>>{{105, 55}}));
    EXPECT_EQ(target.stepCallbacks, 0);
}

TEST_F(TimedAnimationTest, MoveEasesBothCoordinatesAndEndsExactly) {
    Target target;
    MoveAnimation<Target> move(0, 100, 255, 0, target, 200, kZebEaseInOut, &Target::SetPoint);
    move.SetStartTick(clock.NowMs());
    clock.Advance(100);
    EXPECT_TRUE(move.Step());
    // Half of the 200 ms has passed. The coordinates run in opposite directions and are eased
    // separately; x is 126 here, not 127, as the in-out curve falls slightly short of the middle.
    EXPECT_EQ(target.points.back(), std::make_pair(ZebEase(0, 255, 0.5, 3), ZebEase(100, 0, 0.5, 3)));
    move.Run();
    EXPECT_EQ(target.points.back(), std::make_pair(255, 0));
}

TEST_F(TimedAnimationTest, SlideCallsItsStepCallbackAfterTheLastStepToo) {
    Target target;
    // The step callback comes before the setter in this constructor, the other way round from the
    // fade and the move.
    SlideAnimation<Target> slide(0, 0, -50, 20, target, 100, kZebEaseInOut, &Target::Stepped,
                                 &Target::SetPoint);
    slide.Run();
    EXPECT_EQ(target.points.back(), std::make_pair(-50, 20));
    // Equal counts, where a fade has one callback fewer than values.
    EXPECT_EQ(target.stepCallbacks, static_cast<int>(target.points.size()));
}

TEST_F(TimedAnimationTest, RunSleepsAtLeastTheShortestTimerPeriodBetweenSteps) {
    Target target;
    FadeAnimation<Target> fade(0, 100, target, 95, kZebEaseLinear, &Target::SetValue);
    // The hook sees each sleep of the run, so a single wait that is too short fails the test.
    clock.SetSleepHook([](std::int64_t ms) { EXPECT_GE(ms, kZebMinTimerPeriodMs); });
    fade.Run();
    // 0, 10, ..., 90 ms eased, then the end at 100 ms.
    EXPECT_EQ(target.values.size(), 11u);
    // One sleep lies between each two of the eleven steps. The duration of 95 is no multiple of
    // the period, which is why the end comes at 100.
    EXPECT_EQ(clock.SleepCount(), 10);
}

TEST_F(TimedAnimationTest, RunUntilDoneStepsASetTogetherAndLeavesTheCallersReferences) {
    Target fast;
    Target slow;
    auto a = QZRef<FadeAnimation<Target>>::Make(0, 100, fast, 50, kZebEaseLinear, &Target::SetValue);
    auto b = QZRef<FadeAnimation<Target>>::Make(100, 0, slow, 200, kZebEaseLinear, &Target::SetValue);
    int doneCalls = 0;
    // The counter travels through the untyped pointer and must outlive the run; both animations
    // share it, so 2 means that each finished once.
    a->SetDoneCallback([](QZAnimation*, void* n) { ++*static_cast<int*>(n); }, &doneCalls);
    b->SetDoneCallback([](QZAnimation*, void* n) { ++*static_cast<int*>(n); }, &doneCalls);
    int ticks = 0;
    const ZebTick start = clock.NowMs();
    ZebRunAnimationsUntilDone(
        {a.Get(), b.Get()}, [](void* n) { ++*static_cast<int*>(n); }, &ticks);

    EXPECT_EQ(fast.values.back(), 100);
    EXPECT_EQ(slow.values.back(), 0);
    EXPECT_EQ(doneCalls, 2);
    EXPECT_GE(clock.NowMs() - start, 200u);
    // Ticks continue only while the slower one runs; both started at the same moment.
    EXPECT_EQ(ticks, clock.SleepCount());
    EXPECT_EQ(a->GetStartTick(), start);
    EXPECT_EQ(b->GetStartTick(), start);
    EXPECT_LT(fast.values.size(), slow.values.size());
    // The run was given plain pointers. Any references it took must be released by now, leaving
    // the one held here.
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
}

}  // namespace
