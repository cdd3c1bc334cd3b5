// The per-window scheduler: one timer at the smallest interval, re-armed only on change; finishing,
// stopping from outside, destruction, the synchronous RunFor, and hooks that re-enter it.
#include "render/QZAnimator.h"

#include <gtest/gtest.h>

#include "core/QZRef.h"
#include "render/FadeAnimation.h"
#include "render/GIFAnimation.h"
#include "render/ZebTextScrollAnimation.h"
#include "tests/render/AnimationTestSupport.h"

namespace {

using anim_test::ScriptedAnimation;
using anim_test::Start;
using anim_test::Stop;
using anim_test::Target;
using Calls = std::vector<std::pair<int, int>>;
using Journal = std::vector<std::string>;

// Fixture that stands in for a window: it owns the scheduler, records its timer requests and moves
// time by hand. The clock comes from a base class, so it is installed before the animator is built
// and stays until after the animator is destroyed.
class QZAnimatorTest : public ::testing::Test, protected anim_test::ClockFixture {
protected:
    QZAnimatorTest() { animator.SetTimerCallback(&anim_test::TimerRecorder::Callback, &timer); }

    // A new animation handed to the animator; the test keeps no reference.
    ScriptedAnimation* AddScripted(const std::string& name, int steps, int interval = 1) {
        // Make's reference is local and goes away on return, which leaves the animator's as the
        // only one. The raw pointer handed back is therefore valid only until the scheduler drops
        // the animation; a test must not touch it after the tick that ends it.
        auto animation = QZRef<ScriptedAnimation>::Make(name, journal, steps, interval);
        EXPECT_TRUE(animator.Add(animation.Get()));
        return animation.Get();  // the animator's reference keeps it
    }

    // Advances to the next due step and ticks, as the window's timer would.
    void TickAfter(int ms) {
        // The manual clock does not tick anything by itself, so time has to move first and OnTimer
        // then finds what has become due.
        clock.Advance(ms);
        animator.OnTimer();
    }

    // Member order matters here. The animator is declared last and so destroyed first, and
    // animations it still holds then write their finish, remove and deleted entries into the
    // journal, while the scheduler may send a last Stop to the recorder.
    Journal journal;
    anim_test::TimerRecorder timer;
    QZAnimator animator;
};

TEST_F(QZAnimatorTest, IdleSchedulerStartsAtPeriodZeroAndTheFirstTickArmsTheRealInterval) {
    AddScripted("a", 100, 40);
    EXPECT_TRUE(animator.IsRunning());
    EXPECT_EQ(timer.Take(), (Calls{Start(0)}));
    TickAfter(0);  // not due yet: nothing steps, but the period becomes the real one
    EXPECT_EQ(timer.Take(), (Calls{Stop(), Start(40)}));
    EXPECT_EQ(animator.GetCurrentInterval(), 40);
    // The 40 ms step runs here, but the minimum stays 40, so no timer request follows.
    TickAfter(40);
    EXPECT_TRUE(timer.Take().empty());
}

TEST_F(QZAnimatorTest, AddingToARunningSchedulerReArmsOnlyWhenTheMinimumChanges) {
    AddScripted("a", 100, 40);
    TickAfter(40);
    timer.Take();
    // Neither an equal interval (40) nor a longer one (500) lowers the minimum of 40, so the timer
    // is left alone. Only the 15 of "d" forces a Stop and Start pair.
    AddScripted("b", 100, 40);
    AddScripted("c", 100, 500);
    EXPECT_TRUE(timer.Take().empty());
    AddScripted("d", 100, 15);
    EXPECT_EQ(timer.Take(), (Calls{Stop(), Start(15)}));
    EXPECT_EQ(journal, (Journal{"a.start", "b.start", "c.start", "d.start"}));
}

TEST_F(QZAnimatorTest, FinishedAnimationIsFinishedThenRemovedAndReleasedInTheSameTick) {
    ScriptedAnimation* a = AddScripted("a", 2);
    a->WatchDone();
    AddScripted("b", 100, 30);
    // Drops the start entries, so the comparison below sees only what the two ticks wrote.
    journal.clear();
    TickAfter(1);
    EXPECT_EQ(a->steps, 1);
    TickAfter(1);
    // The second Step counts the remaining steps from 1 to 0 and returns false, which ends the
    // animation. The "a.deleted" entry means the pointer dangles from here on, so the rest of the
    // test reads only the journal and the animator.
    EXPECT_EQ(journal, (Journal{"a.finish", "a.done", "a.remove", "a.deleted"}));
    EXPECT_EQ(animator.GetAnimations().size(), 1u);
    // With a gone, the minimum is b's.
    EXPECT_EQ(animator.GetCurrentInterval(), 30);
}

TEST_F(QZAnimatorTest, LastAnimationEndingStopsTheTimer) {
    AddScripted("a", 1);
    timer.Take();
    TickAfter(1);
    EXPECT_FALSE(animator.IsRunning());
    EXPECT_EQ(animator.GetCurrentInterval(), 0);
    // A single Stop with no Start after it: an empty scheduler reports interval 0 and leaves the
    // timer off.
    EXPECT_EQ(timer.Take(), (Calls{Stop()}));
    // A new animation starts the idle scheduler again.
    AddScripted("b", 1);
    EXPECT_EQ(timer.Take(), (Calls{Start(0)}));
}

TEST_F(QZAnimatorTest, AnimationStoppedFromOutsideIsDroppedWithoutFinishing) {
    auto mine = QZRef<ScriptedAnimation>::Make("a", journal, 100);
    mine->WatchDone();
    ASSERT_TRUE(animator.Add(mine.Get()));
    journal.clear();
    mine->SetActive(false);
    // Gives up the test's reference, so the animator holds the last one. The animation still lives
    // until the next tick, which removes and deletes it; neither "a.finish" nor "a.done" may
    // appear.
    mine.Reset();
    TickAfter(1);
    EXPECT_EQ(journal, (Journal{"a.remove", "a.deleted"}));
    EXPECT_FALSE(animator.IsRunning());
}

TEST_F(QZAnimatorTest, FinishedOrStoppedAnimationCanBeStartedAgain) {
    // With one step scripted, the remaining count is 0 after the first run and negative
    // afterwards, so Step returns false each time and every run lasts exactly one step.
    auto mine = QZRef<ScriptedAnimation>::Make("a", journal, 1);
    ASSERT_TRUE(animator.Add(mine.Get()));
    TickAfter(1);
    ASSERT_TRUE(mine->IsFinished());
    ASSERT_TRUE(animator.Add(mine.Get()));
    TickAfter(1);
    EXPECT_EQ(mine->steps, 2);
    // The animation has already finished here, so stopping it must neither add another finish nor
    // prevent the next Add. The final count of 3 matches the three runs.
    mine->SetActive(false);
    TickAfter(1);
    ASSERT_TRUE(animator.Add(mine.Get()));
    TickAfter(1);
    EXPECT_EQ(mine->steps, 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.finish"), 3);
}

TEST_F(QZAnimatorTest, AnimationOwnedAlreadyIsNotAddedTwice) {
    auto mine = QZRef<ScriptedAnimation>::Make("a", journal, 100);
    ASSERT_TRUE(animator.Add(mine.Get()));
    QZAnimator other;
    EXPECT_FALSE(animator.Add(mine.Get()));
    EXPECT_FALSE(other.Add(mine.Get()));
    EXPECT_FALSE(animator.Add(nullptr));
    // One reference is the test's and one is the animator's. The refused calls, to the same
    // scheduler and to another one, took none and left the owner unchanged.
    EXPECT_EQ(mine->GetRefCount(), 2);
    EXPECT_EQ(mine->GetOwner(), &animator);
}

TEST_F(QZAnimatorTest, DestroyingTheSchedulerFinishesAndReleasesWhatItHolds) {
    auto kept = QZRef<ScriptedAnimation>::Make("kept", journal, 100);
    kept->WatchDone();
    anim_test::TimerRecorder dyingTimer;
    {
        QZAnimator dying;
        dying.SetTimerCallback(&anim_test::TimerRecorder::Callback, &dyingTimer);
        ASSERT_TRUE(dying.Add(kept.Get()));
        auto other = QZRef<ScriptedAnimation>::Make("other", journal, 100);
        ASSERT_TRUE(dying.Add(other.Get()));
        other.Reset();
        // Forgets the start entries and the requests made by Add, so that what remains below comes
        // from the destructor alone.
        journal.clear();
        dyingTimer.Take();
    }
    EXPECT_EQ(dyingTimer.Take(), (Calls{Stop()}));
    // OnFinish but not the done callback; the scheduler's references are gone.
    EXPECT_EQ(journal,
              (Journal{"kept.finish", "kept.remove", "other.finish", "other.remove", "other.deleted"}));
    // Only the test's reference is left, which is why "kept.deleted" is missing from the journal
    // above. Owner and active flag are cleared too, so nothing points back to the destroyed
    // scheduler.
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_EQ(kept->GetOwner(), nullptr);
    EXPECT_FALSE(kept->IsActive());
}

TEST_F(QZAnimatorTest, DestroyingTheSchedulerRightAfterAStopDoesNotFinishTheStoppedAnimation) {
    // A stopped (killed) animation never finishes, also when its scheduler goes before the next tick.
    auto stopped = QZRef<ScriptedAnimation>::Make("stopped", journal, 100);
    {
        QZAnimator dying;
        ASSERT_TRUE(dying.Add(stopped.Get()));
        auto running = QZRef<ScriptedAnimation>::Make("running", journal, 100);
        ASSERT_TRUE(dying.Add(running.Get()));
        running.Reset();
        journal.clear();
        stopped->SetActive(false);
    }
    // The stopped animation gets only its remove hook, while the running one beside it is finished
    // first and then removed. This scheduler has no timer callback, so destruction has to work
    // without one.
    EXPECT_EQ(journal, (Journal{"stopped.remove", "running.finish", "running.remove", "running.deleted"}));
    EXPECT_EQ(stopped->GetRefCount(), 1);
    EXPECT_EQ(stopped->GetOwner(), nullptr);
}

TEST_F(QZAnimatorTest, NewTimerCallbackOfARunningSchedulerStartsAtOnce) {
    AddScripted("a", 100, 25);
    // Moves the period from the initial 0 to the real 25, which is the value the new callback must
    // be started with.
    TickAfter(0);
    anim_test::TimerRecorder other;
    animator.SetTimerCallback(&anim_test::TimerRecorder::Callback, &other);
    EXPECT_EQ(other.Take(), (Calls{Start(25)}));
    animator.SetTimerCallback(nullptr, nullptr);  // other goes before the animator
}

TEST_F(QZAnimatorTest, RescheduleMovesTheDueTickAndReArmsForTheNewInterval) {
    ScriptedAnimation* a = AddScripted("a", 100, 500);
    TickAfter(0);
    timer.Take();
    // Changing what Interval returns does not move the due tick, which was set 500 ms after the
    // add. Reschedule counts the new 20 ms from the current time and re-arms without waiting for a
    // tick.
    a->SetInterval(20);
    a->Reschedule();
    EXPECT_EQ(a->GetDueTick(), clock.NowMs() + 20);
    EXPECT_EQ(timer.Take(), (Calls{Stop(), Start(20)}));
}

TEST_F(QZAnimatorTest, RunForSleepsTheWholeTimeWhenIdle) {
    const ZebTick start = clock.NowMs();
    // The sleep goes through the manual clock, so the 500 ms pass at once in real time. With
    // nothing to animate, the window's timer is never asked for.
    animator.RunFor(500);
    EXPECT_EQ(clock.NowMs() - start, 500u);
    EXPECT_EQ(clock.TotalSlept(), 500);
    EXPECT_TRUE(timer.Take().empty());
}

TEST_F(QZAnimatorTest, RunForStepsAnimationsAndStopsAtItsEnd) {
    Target target;
    auto fade = QZRef<FadeAnimation<Target>>::Make(0, 255, target, 200, kZebEaseOut, &Target::SetValue);
    ASSERT_TRUE(animator.Add(fade.Get()));
    ScriptedAnimation* endless = AddScripted("endless", 1000000, 30);
    const ZebTick start = clock.NowMs();
    animator.RunFor(505);
    // The next 30 ms step after 480 would fall at 510. Stopping at exactly 505 shows that the last
    // wait is cut to the end of the run instead of lasting until the next step.
    EXPECT_EQ(clock.NowMs() - start, 505u);
    EXPECT_EQ(target.values.back(), 255);
    EXPECT_TRUE(fade->IsFinished());
    EXPECT_EQ(fade->GetRefCount(), 1);  // the scheduler let go of it
    // The 30 ms animation stepped at 0, 30, ..., 480 once the fast fade was gone.
    EXPECT_GE(endless->steps, 10);
    EXPECT_TRUE(animator.IsRunning());
}

TEST_F(QZAnimatorTest, DoneCallbackThatRunsTheSchedulerAgainFinishesEachAnimationOnce) {
    // A script's done function may sleep, which ticks the same scheduler from inside the tick.
    ScriptedAnimation* a = AddScripted("a", 1);
    // Due in the same tick as "a", so both the outer tick and the RunFor nested in a's done
    // callback can reach it. Whichever comes first, it may be stepped, finished and released only
    // once.
    ScriptedAnimation* b = AddScripted("b", 1);
    a->WatchDone();
    b->WatchDone();
    int bSteps = 0;
    b->onStep = [&bSteps] { ++bSteps; };
    a->onDone = [this] { animator.RunFor(50); };
    journal.clear();
    TickAfter(1);
    // Both animations are deleted by now, so the checks use the local counter and the journal, not
    // the pointers.
    EXPECT_EQ(bSteps, 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.finish"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.finish"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.deleted"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.deleted"), 1);
    EXPECT_TRUE(animator.GetAnimations().empty());
}

TEST_F(QZAnimatorTest, HookMayStartAnotherAnimationDuringATick) {
    ScriptedAnimation* a = AddScripted("a", 1);
    a->WatchDone();
    a->onDone = [this] { AddScripted("next", 100, 60); };
    TickAfter(1);
    // The ended animation was the only one, yet the one added by its callback must survive the
    // cleanup of that tick and keep the scheduler running at 60 ms.
    ASSERT_EQ(animator.GetAnimations().size(), 1u);
    EXPECT_EQ(animator.GetCurrentInterval(), 60);
    EXPECT_TRUE(animator.IsRunning());
}

// An image whose delays repeat by frame number modulo their count, so delays must be filled before
// the first call. NextFrame returns false once frame reaches lastFrame.
class FakeFrames final : public ZebAnimatedImage {
public:
    int GetCurrentFrameDelay() const override { return delays[frame % delays.size()]; }
    bool NextFrame() override {
        ++frame;
        return frame < lastFrame;
    }
    std::vector<int> delays;
    size_t frame = 0;
    size_t lastFrame = 1000;
};

TEST_F(QZAnimatorTest, GifAnimationWaitsEachFramesDelayAndEndsWithTheImagesLoops) {
    FakeFrames image;
    // Stored delays count in units of 10 ms: 7 gives 70 ms, the negative value selects the
    // default, and 0 stays 0, due at once.
    image.delays = {7, -1, 0};
    image.lastFrame = 3;
    auto gif = QZRef<GIFAnimation>::Make(image);
    EXPECT_EQ(gif->Interval(), 70);
    ASSERT_TRUE(animator.Add(gif.Get()));
    TickAfter(69);
    EXPECT_EQ(image.frame, 0u);
    TickAfter(1);
    EXPECT_EQ(image.frame, 1u);
    EXPECT_EQ(gif->Interval(), GIFAnimation::kDefaultFrameDelayMs);  // no stored delay
    TickAfter(GIFAnimation::kDefaultFrameDelayMs);
    EXPECT_EQ(gif->Interval(), 0);
    // The third NextFrame raises frame to 3, equal to lastFrame, and its false return ends the
    // animation.
    TickAfter(0);
    EXPECT_TRUE(gif->IsFinished());
    EXPECT_FALSE(animator.IsRunning());
}

class FakeMarquee final : public ZebScrollingText {
public:
    bool AdvanceScroll() override { return ++steps % 3 != 0; }  // comes round every third step
    int steps = 0;
};

TEST_F(QZAnimatorTest, TextScrollPausesBeforeItStartsAndWhenTheTextComesRound) {
    FakeMarquee text;
    auto scroll = QZRef<ZebTextScrollAnimation>::Make(text);
    ASSERT_TRUE(animator.Add(scroll.Get()));
    TickAfter(2999);
    EXPECT_EQ(text.steps, 0);
    // Completes the opening 3000 ms pause and takes the first scroll step, after which the
    // interval drops to 40.
    TickAfter(1);
    EXPECT_EQ(scroll->Interval(), 40);
    TickAfter(40);
    TickAfter(40);  // third step: round, so the pause comes again
    EXPECT_EQ(text.steps, 3);
    EXPECT_EQ(scroll->Interval(), 3000);
    // 40 ms would have been enough while scrolling, but not during the pause. AdvanceScroll
    // returning false only brings the pause back; it does not finish the animation.
    TickAfter(40);
    EXPECT_EQ(text.steps, 3);
    EXPECT_FALSE(scroll->IsFinished());
}

}  // namespace
