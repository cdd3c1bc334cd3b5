// The widget's "onTimer" action: its interval in seconds comes from the widget's file and becomes a
// timer period within what system timers take, however small, large or unbounded the number.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "core/ZebAction.h"
#include "core/ZebWidgetRuntime.h"
#include "shell/CApplication.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

TEST(TimerActionTest, TheIntervalIsHeldToTheTimerPeriods) {
    shell_test::TestFolders folders;
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    const struct {
        float seconds;
        int periodMs;  // -1: no timer
    } cases[] = {
        {0.5f, 500},       {0.0001f, 10},
        {3.0e6f, INT_MAX}, {std::numeric_limits<float>::infinity(), INT_MAX},
        {0.0f, -1},        {std::numeric_limits<float>::quiet_NaN(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        runtime.SetGlobalAction(QZString("onTimer"), ZebAction(QZString("onTimer"), QZString("tick();"),
                                                               QZString(), 1, c.seconds));
        CApplication app;
        app.StartTimerAction();
        EXPECT_EQ(app.GetTimerActionPeriod(), c.periodMs);
    }
    runtime.MoveGlobalAction(QZString("onTimer"), nullptr);  // erases it
}

}  // namespace
