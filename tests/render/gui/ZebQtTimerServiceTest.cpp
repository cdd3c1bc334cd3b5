/*
 * Runs the timer service on a real event loop and clock. Ticks arrive while SpinUntil processes
 * events, so each test starts its timers, spins, then checks what the callbacks counted.
 */
#include "render/ZebQtTimerService.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

namespace {
// Runs the event loop until the condition holds or the time is up.
template <typename F>
bool SpinUntil(F condition, int timeoutMs = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Asked again because the last round of events may have met the condition just as the time ran
    // out.
    return condition();
}
}  // namespace

TEST(ZebQtTimerServiceTest, TimersTickWithTheirOwnIdsUntilKilled) {
    ZebQtTimerService service;
    std::vector<unsigned> ticks;
    const unsigned a = service.SetTimer(10, [&](unsigned id) { ticks.push_back(id); });
    const unsigned b = service.SetTimer(10, [&](unsigned id) { ticks.push_back(id); });
    ASSERT_NE(a, 0u);
    ASSERT_NE(a, b);
    ASSERT_TRUE(SpinUntil([&] { return ticks.size() >= 6; }));
    for (unsigned id : ticks) EXPECT_TRUE(id == a || id == b);
    service.KillTimer(a);
    service.KillTimer(b);
    service.KillTimer(12345);  // unknown ids are ignored
    EXPECT_EQ(service.GetCount(), 0u);
    const size_t seen = ticks.size();
    // A condition that is never true makes this a plain wait of 60 ms, about six periods, in which
    // a surviving timer would tick.
    SpinUntil([] { return false; }, 60);
    EXPECT_EQ(ticks.size(), seen);
}

// The first timer ends itself from its own callback, so it counts 1, while its successor keeps
// running and is the one timer left.
TEST(ZebQtTimerServiceTest, ACallbackMayKillItselfAndStartAnother) {
    ZebQtTimerService service;
    int first = 0, second = 0;
    unsigned secondId = 0;
    service.SetTimer(10, [&](unsigned id) {
        ++first;
        service.KillTimer(id);
        secondId = service.SetTimer(10, [&](unsigned) { ++second; });
    });
    ASSERT_TRUE(SpinUntil([&] { return second >= 2; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(service.GetCount(), 1u);
    EXPECT_NE(secondId, 0u);
}

TEST(ZebQtTimerServiceTest, PeriodsBelowThePlatformMinimumAreRaised) {
    ZebQtTimerService service;
    int ticks = 0;
    service.SetTimer(0, [&](unsigned) { ++ticks; });
    QElapsedTimer clock;
    clock.start();
    SpinUntil([] { return false; }, 100);
    // At 10 ms a period, 100 ms cannot hold much more than ten ticks; at 0 ms it would be thousands.
    EXPECT_LE(ticks, 12);
    // The lower bound shows that a period of 0 still starts a timer.
    EXPECT_GE(ticks, 1);
}
