/*
 * Checks how a timer element drives a system timer. One runs only while the element is ticking and
 * its interval is above zero, and its id then leads back to the element through ZebTimerMap. A
 * tick goes by id to ZebObjTimerProc, which looks the element up and runs its onTimerFired action.
 * The fake service has to exist before a timer starts, since it hands out the ids and counts
 * starts and stops.
 */
#include "core/ZebObjTimer.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ElementTestSupport.h"
#include "core/ZebTimerMap.h"

namespace {

using elements_test::FakeTimerService;
using elements_test::RecordingRunner;

TEST(ZebObjTimerTest, TickingWithAPositiveIntervalStartsOneSystemTimer) {
    FakeTimerService service;
    ZebObjTimer timer;
    EXPECT_EQ(timer.GetKind(), ZebObject::kKindNone);
    timer.SetTicking(true);  // no interval yet: nothing to start
    EXPECT_EQ(service.started, 0);
    EXPECT_EQ(timer.GetTimerId(), 0u);

    timer.SetInterval(0.5);
    ASSERT_NE(timer.GetTimerId(), 0u);
    EXPECT_EQ(service.PeriodOf(timer.GetTimerId()), 500);
    EXPECT_EQ(ZebTimerMap::Instance().Find(timer.GetTimerId()), &timer);

    // The id is saved because the element reports 0 once stopped, and the map lookup below needs
    // the old one.
    const unsigned id = timer.GetTimerId();
    timer.SetInterval(0);  // stops and starts nothing
    EXPECT_EQ(timer.GetTimerId(), 0u);
    EXPECT_TRUE(service.running.empty());
    EXPECT_EQ(ZebTimerMap::Instance().Find(id), nullptr);
    // Ticking is a wish kept apart from the running system timer: an interval of 0 stops the timer
    // but leaves the flag set.
    EXPECT_TRUE(timer.GetTicking());
}

TEST(ZebObjTimerTest, UnchangedValuesDoNotRestartAndResetDoesOnlyWhileTicking) {
    FakeTimerService service;
    ZebObjTimer timer;
    timer.Reset();
    timer.SetInterval(2);
    EXPECT_EQ(service.started, 0);  // not ticking yet

    timer.SetTicking(true);
    const unsigned first = timer.GetTimerId();
    timer.SetTicking(true);
    timer.SetInterval(2);
    EXPECT_EQ(service.started, 1);
    EXPECT_EQ(timer.GetTimerId(), first);

    timer.Reset();  // the period begins again on a new system timer
    EXPECT_EQ(service.started, 2);
    EXPECT_NE(timer.GetTimerId(), first);
    // One timer is left running after two starts, so Reset stopped the old one before or while
    // starting the new one.
    EXPECT_EQ(service.running.size(), 1u);

    timer.SetTicking(false);
    EXPECT_TRUE(service.running.empty());
    timer.Reset();
    EXPECT_EQ(service.started, 2);
}

TEST(ZebObjTimerTest, PeriodsAreHeldWithinWhatThePlatformTimerAccepts) {
    struct Case {
        double seconds;
        int period;
    };
    // Seconds become whole milliseconds, cut off and not rounded: 0.0125 s is 12.5 ms and gives
    // 12. Anything under 10 ms is raised to 10. At the top, 2147483 s gives 2147483000, which
    // still fits an int, while 2147484 s would give 2147484000 and is held at INT_MAX.
    const Case cases[] = {
        {2.5, 2500},          {0.0125, 12},     {0.01, 10}, {0.001, 10}, {1e-9, 10}, {2147483.0, 2147483000},
        {2147484.0, INT_MAX}, {1e300, INT_MAX},
    };
    FakeTimerService service;
    for (const Case& c : cases) {
        ZebObjTimer timer;
        timer.SetInterval(c.seconds);
        timer.SetTicking(true);
        EXPECT_EQ(service.PeriodOf(timer.GetTimerId()), c.period) << c.seconds;
    }
    EXPECT_EQ(ZebTimerService::ClampPeriod(0), 10);
    EXPECT_EQ(ZebTimerService::ClampPeriod(-5), 10);
    // The argument is wider than an int, so a value such as 2 to the power 40 must be limited
    // before it is narrowed.
    EXPECT_EQ(ZebTimerService::ClampPeriod(1LL << 40), INT_MAX);
}

TEST(ZebObjTimerTest, TickFiresTheTimerActionUnderItsLabelAndNotesAFailedRun) {
    FakeTimerService service;
    RecordingRunner runner;
    elements_test::LogCapture log;
    log.level = kZebDebugVerbose;
    ZebObjTimer silent;  // no action: its ticks run nothing
    silent.SetInterval(1);
    silent.SetTicking(true);
    service.Tick(silent.GetTimerId());
    EXPECT_TRUE(runner.runs.empty());

    ZebObjTimer timer;
    timer.SetActionScript("onTimerFired", "beep();", "main.js", 4);
    timer.SetInterval(1);
    timer.SetTicking(true);
    service.Tick(timer.GetTimerId());
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].script, "beep();");
    EXPECT_EQ(runner.runs[0].label, "Timer/onTimerFired");
    EXPECT_EQ(runner.runs[0].element, nullptr);
    EXPECT_FALSE(runner.runs[0].quiet);
    EXPECT_TRUE(log.lines.empty());

    runner.succeeds = false;
    service.Tick(timer.GetTimerId());
    EXPECT_EQ(log.lines, std::vector<std::string>{"Running JavaScript for Timer/onTimerFired failed"});
    EXPECT_TRUE(timer.GetTicking());  // a failed run stops nothing

    // The run count stays at 2, the good run and the failed one, because an unknown id is ignored.
    ZebObjTimerProc(987654);  // an id no timer holds
    EXPECT_EQ(runner.runs.size(), 2u);
}

TEST(ZebObjTimerTest, ATickWhoseScriptDeletesTheTimerIsSafeAndLaterTicksFindNothing) {
    FakeTimerService service;
    RecordingRunner runner;
    auto timer = std::make_unique<ZebObjTimer>();
    timer->SetActionScript("onTimerFired", "delete the timer", "", 0);
    timer->SetInterval(0.2);
    timer->SetTicking(true);
    const unsigned id = timer->GetTimerId();
    // The script destroys the timer while its own tick is still being handled, so the handler must
    // not touch the element once the run returns.
    runner.onRun = [&] { timer.reset(); };

    ZebObjTimerProc(id);
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(service.killed, 1);  // destruction stopped the system timer
    EXPECT_EQ(ZebTimerMap::Instance().Find(id), nullptr);

    ZebObjTimerProc(id);  // a tick already queued when the timer went
    EXPECT_EQ(runner.runs.size(), 1u);
}

// No fake service is created here, so starting yields id 0. That value means no timer and must not
// become a key in the map.
TEST(ZebObjTimerTest, WithoutATimerServiceATickingTimerHoldsNothing) {
    ZebObjTimer timer;
    timer.SetInterval(1);
    timer.SetTicking(true);
    EXPECT_TRUE(timer.GetTicking());
    EXPECT_EQ(timer.GetTimerId(), 0u);
    EXPECT_EQ(ZebTimerMap::Instance().Find(0), nullptr);
}

}  // namespace
