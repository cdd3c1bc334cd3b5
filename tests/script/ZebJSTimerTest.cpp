// The Timer class: its properties against a timer element on a recording timer service, reset(),
// the constructor, and a timer no script refers to any more.
#include "script/ZebJSTimer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ScriptTestSupport.h"
#include "core/ZebTimerService.h"

namespace {

using script_test::ScriptTest;

// Stands in for the system timers: it records what is asked for and fires only when a test calls
// Tick(), so no test waits for real time. The constructor installs it as the service in use and
// the destructor takes it out again, so one instance at a time makes sense.
class RecordingTimerService final : public ZebTimerService {
public:
    RecordingTimerService() { ZebSetTimerService(this); }
    ~RecordingTimerService() override { ZebSetTimerService(nullptr); }
    unsigned SetTimer(int periodMs, Callback callback) override {
        // Numbers start at 1 because a timer element reports 0 when it has no running timer. They
        // are not used twice, so a restart shows as a new number.
        running[++lastId] = {periodMs, std::move(callback)};
        return lastId;
    }
    // Erasing a number that is not in the map does nothing, so a second kill does no harm.
    void KillTimer(unsigned timerId) override { running.erase(timerId); }
    void Tick(unsigned timerId) {
        // The callback is copied before the call: a handler may stop or restart its timer, which
        // erases the map entry and would destroy the function while it runs. An unknown number
        // throws here.
        Callback callback = running.at(timerId).callback;
        callback(timerId);
    }
    struct Timer {
        int period;
        Callback callback;
    };
    std::map<unsigned, Timer> running;
    unsigned lastId = 0;
};

class ZebJSTimerTest : public ScriptTest {
protected:
    void SetUp() override {
        // The base has to set up first, since making the timer needs a working engine.
        ScriptTest::SetUp();
        ASSERT_TRUE(Run("var t = new Timer();"));
        timer = NativeOf<ZebJSTimer>("t");
        ASSERT_NE(timer, nullptr);
    }
    // As a member it is in place before SetUp() makes the first timer, and it goes only after
    // TearDown().
    RecordingTimerService service;
    // Borrowed from the script object in t; it dangles once a script clears t and the object is
    // collected.
    ZebObjTimer* timer = nullptr;
};

TEST_F(ZebJSTimerTest, PropertiesDriveTheTimerAndReadBackFromIt) {
    EXPECT_EQ(Eval("[t.interval, t.ticking, t.onTimerFired].join()"), "0,0,");
    EXPECT_EQ(Eval("t.name"), timer->GetName().ToStdString());
    // Found at position 0, which means that the generated name begins with "Timer".
    EXPECT_EQ(timer->GetName().Find(QZString("Timer")), 0);
    struct Row {
        const char* write;
        const char* read;
        const char* value;
        int periodOfRunningTimer;  // -1: none runs
    };
    // The rows run in order and build on each other. Seconds become milliseconds, so 2.5 gives
    // 2500. NaN is stored as 0, and ticking = 1 then starts nothing; since the timer stays marked
    // as ticking, the later write of Infinity starts it by itself, with the period held to the
    // maximum.
    const Row rows[] = {
        {"t.interval = 2.5", "t.interval", "2.5", -1},
        {"t.ticking = true", "t.ticking", "1", 2500},
        {"t.interval = '0.25'", "t.interval", "0.25", 250},  // restarts at the new period
        {"t.ticking = 0", "t.ticking", "0", -1},
        {"t.interval = NaN", "t.interval", "0", -1},
        {"t.ticking = 1", "t.ticking", "1", -1},  // no interval, no system timer
        {"t.interval = Infinity", "t.interval", "Infinity", ZebTimerService::kMaxPeriodMs},
        {"t.onTimerFired = 42", "t.onTimerFired", "42", ZebTimerService::kMaxPeriodMs},
        {"t.name = 'other'", "t.name", timer->GetName().c_str(), ZebTimerService::kMaxPeriodMs},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Run(row.write)) << row.write;
        EXPECT_EQ(Eval(row.read), row.value) << row.write;
        if (row.periodOfRunningTimer < 0) {
            EXPECT_EQ(timer->GetTimerId(), 0u) << row.write;
        } else {
            ASSERT_EQ(service.running.count(timer->GetTimerId()), 1u) << row.write;
            EXPECT_EQ(service.running.at(timer->GetTimerId()).period, row.periodOfRunningTimer) << row.write;
        }
    }
    // After all those restarts at most one timer is left, so each restart also stopped the one
    // before.
    EXPECT_EQ(service.running.size(), timer->GetTimerId() != 0 ? 1u : 0u);
}

TEST_F(ZebJSTimerTest, TicksRunTheHandlerAndResetRestartsOnlyATickingTimer) {
    ASSERT_TRUE(Run(
        "var fired = []; (function () { var n = 0; t.onTimerFired = function () { fired.push(++n, this === "
        "globalThis); }; })(); t.interval = 1; t.reset();"));
    EXPECT_EQ(timer->GetTimerId(), 0u);  // not ticking: reset starts nothing
    ASSERT_TRUE(Run("t.ticking = 1;"));
    const unsigned first = timer->GetTimerId();
    // Both ticks use the same number: the timer repeats without being set again. Each adds the
    // count and whether "this" was the global object.
    service.Tick(first);
    service.Tick(first);
    EXPECT_EQ(Eval("fired.join()"), "1,true,2,true");
    // Only the first call restarts the timer. The other two run reset() on a plain object and on a
    // number, which must neither raise an error nor touch t.
    ASSERT_TRUE(Run("t.reset(); Timer.prototype.reset.call({}); t.reset.call(5);"));
    EXPECT_NE(timer->GetTimerId(), first);
    EXPECT_EQ(service.running.size(), 1u);
    EXPECT_EQ(Eval("t.reset()"), "undefined");
}

TEST_F(ZebJSTimerTest, ATimerNoScriptRefersToStopsAtTheNextCollection) {
    // The timer is ticking and has a handler when its variable ends, so this shows that a running
    // timer does not keep its own object alive.
    ASSERT_TRUE(
        Run("(function () { var local = new Timer(); local.interval = 1; local.ticking = 1; "
            "local.onTimerFired = 'leaked = true'; })();"));
    EXPECT_TRUE(service.running.empty());  // its element went with its object, and stopped
    // The same holds for a global that is cleared; after this run the fixture's timer pointer must
    // not be used.
    ASSERT_TRUE(Run("t.interval = 1; t.ticking = 1; t = null;"));
    EXPECT_TRUE(service.running.empty());
}

TEST_F(ZebJSTimerTest, UndeclaredPropertiesAreRefused) {
    EXPECT_FALSE(Run("t.intervall = 5;"));
    ASSERT_EQ(log.Of("script error").size(), 1u);
    EXPECT_NE(log.Of("script error")[0].find("'intervall' is not a Timer object attribute"),
              std::string::npos);
    // The refused write has left no property behind on the object.
    EXPECT_EQ(Eval("'intervall' in t"), "false");
}

}  // namespace
