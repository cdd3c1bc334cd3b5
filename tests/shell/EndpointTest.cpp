// A child's endpoint on its own: the tell queue, the messages it ignores, the resume from sleep.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/ZebActionRunner.h"
#include "core/ZebWidgetRuntime.h"
#include "render/ZebEvent.h"
#include "shell/CApplication.h"
#include "shell/QZMainWindow.h"

namespace {

// Serves the event loop for at least the given time, with no early exit. That lets a test also
// show that nothing more arrives, and it may be called from inside a run to stand for a nested
// loop.
void Spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Records each run with the current event's text; a hook may run inside a run.
class RecordingRunner final : public ZebActionRunner {
public:
    // The runner is registered for the whole process, so just one recorder can be active at a
    // time, and the destructor clears the registration before the pointer dangles.
    RecordingRunner() { ZebSetActionRunner(this); }
    ~RecordingRunner() override { ZebSetActionRunner(nullptr); }
    std::vector<std::string> runs;
    std::function<void(const std::string&)> during;

protected:
    bool DoRunAction(const ZebAction& action, ZebObject*, const char* label, bool) override {
        // A tell's text exists only in the current event, so it has to be read during the run.
        // Other actions are recorded by their label.
        const std::string text = action.trigger.ToStdString() == "onTellWidget"
                                     ? ZebEvent::Current().GetData().ToStdString()
                                     : std::string(label);
        // Recorded before the hook is called, so a run nested inside the hook lands after the
        // outer one in the list.
        runs.push_back(text);
        if (during) during(text);
        return true;
    }
};

class EndpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.SetGlobalAction(QZString("onTellWidget"),
                                ZebAction(QZString("onTellWidget"), QZString("told()"), QZString(), 1, -1));
    }
    // The timings are static and would otherwise carry a shortened wait into the next test.
    void TearDown() override { CApplication::SetTimings(CApplication::Timings()); }

    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    RecordingRunner runner;
    CApplication app;
    // Declared last and so destroyed first, while the application and the runner it may still call
    // are alive.
    QZMainWindow endpoint{nullptr, nullptr, false};
};

// Builds the form of the message that carries a text: the kind alone is not enough, copyData has
// to be set too.
qz::IpcMessage Tell(const char* text) {
    qz::IpcMessage message;
    message.kind = qz::IpcKind::TellWidget;
    message.copyData = text;
    return message;
}

TEST_F(EndpointTest, EachTextIsDeliveredOnceInOrderAlsoWhenARunWaitsInANestedLoop) {
    runner.during = [this](const std::string& text) {
        // Without this guard the run of B would send another B, and so would each run after it.
        if (text != "A") return;
        // The run of A opens a box: B arrives meanwhile and the box's loop serves the event queue.
        endpoint.OnMessage(Tell("B"));
        Spin(30);
    };
    endpoint.OnMessage(Tell("A"));
    Spin(50);
    EXPECT_EQ(runner.runs, (std::vector<std::string>{"A", "B"}));
    // The list shows that no text ran twice; the count shows that none was left waiting.
    EXPECT_EQ(endpoint.QueuedTells(), 0u);
}

TEST_F(EndpointTest, TwoTextsBeforeTheFirstRunGiveTwoRuns) {
    endpoint.OnMessage(Tell("one"));
    // No events are served between the two messages, so the second text must neither replace the
    // first nor merge with it.
    endpoint.OnMessage(Tell("two"));
    Spin(30);
    EXPECT_EQ(runner.runs, (std::vector<std::string>{"one", "two"}));
}

TEST_F(EndpointTest, OnlyTheCopyDataFormOfATellCarriesAText) {
    qz::IpcMessage plain;
    plain.kind = qz::IpcKind::TellWidget;
    EXPECT_EQ(endpoint.OnMessage(plain), 0);
    qz::IpcMessage balloon;
    balloon.kind = qz::IpcKind::ShowBalloon;
    balloon.copyData = "hello";
    EXPECT_EQ(endpoint.OnMessage(balloon), 0);
    // A run queued by mistake would show only once events are served, so the list is checked after
    // a wait.
    Spin(20);
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(endpoint.OnLumivane(true), 1);
    EXPECT_EQ(endpoint.OnShowWidget(), 1);  // no main window: only the thread's windows are raised
}

TEST_F(EndpointTest, TwoResumesCloseTogetherRunOnWakeFromSleepOnce) {
    CApplication::Timings timings;
    // With a wait of 60 ms the second resume, about 20 ms after the first, comes while the timer
    // is still active. The 200 ms that follow are long enough for a second run to show up if there
    // were one.
    timings.wakeDelayMs = 60;
    CApplication::SetTimings(timings);
    runtime.SetGlobalAction(QZString("onWakeFromSleep"),
                            ZebAction(QZString("onWakeFromSleep"), QZString("woke()"), QZString(), 1, -1));
    endpoint.OnResumeFromSleep();
    Spin(20);
    endpoint.OnResumeFromSleep();
    EXPECT_TRUE(endpoint.IsWakeTimerActive());
    Spin(200);
    EXPECT_EQ(runner.runs, (std::vector<std::string>{"Global/OnWakeFromSleep"}));
    EXPECT_FALSE(endpoint.IsWakeTimerActive());

    // Without the action the wait still ends.
    runtime.SetGlobalAction(QZString("onWakeFromSleep"), ZebAction());
    endpoint.OnResumeFromSleep();
    Spin(150);
    EXPECT_FALSE(endpoint.IsWakeTimerActive());
    // Still the single run from before: clearing the action stopped the run but not the timer's
    // end.
    EXPECT_EQ(runner.runs.size(), 1u);
}

}  // namespace
