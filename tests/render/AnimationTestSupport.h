#pragma once
// Fakes for the animation tests: a manual clock installed for the test's lifetime, a target that
// records what fades, moves and slides apply, an animation whose steps and hooks a test scripts, and
// a recorder of an animator's timer requests.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ZebClockManual.h"
#include "render/QZAnimation.h"
#include "render/QZAnimator.h"

namespace anim_test {

struct ClockFixture {
    ZebClockManual clock;
    ZebScopedClock scoped{clock};
};

// What an animation applied, in order, and how often its step callback ran.
struct Target {
    std::vector<int> values;
    std::vector<std::pair<int, int>> points;
    int stepCallbacks = 0;

    static void SetValue(Target& t, int v) { t.values.push_back(v); }
    static void SetPoint(Target& t, int x, int y) { t.points.emplace_back(x, y); }
    static void Stepped(Target& t) { ++t.stepCallbacks; }
};

// An animation that ends after a given number of steps and logs its hooks into a shared journal.
class ScriptedAnimation : public QZAnimation {
public:
    ScriptedAnimation(std::string name, std::vector<std::string>& journal, int steps, int interval = 1)
        : m_name(std::move(name)), m_journal(journal), m_stepsLeft(steps), m_interval(interval) {}
    ~ScriptedAnimation() override { m_journal.push_back(m_name + ".deleted"); }

    int Interval() const override { return m_interval; }
    bool Step() override {
        ++steps;
        if (onStep) onStep();
        return --m_stepsLeft > 0;
    }
    void OnFinish() override { m_journal.push_back(m_name + ".finish"); }
    void OnStart() override { m_journal.push_back(m_name + ".start"); }
    void OnRemove() override { m_journal.push_back(m_name + ".remove"); }

    void SetInterval(int interval) { m_interval = interval; }
    // Records the done callback in the journal.
    void WatchDone() {
        SetDoneCallback(
            [](QZAnimation* a, void*) {
                auto* self = static_cast<ScriptedAnimation*>(a);
                self->m_journal.push_back(self->m_name + ".done");
                if (self->onDone) self->onDone();
            },
            nullptr);
    }

    int steps = 0;
    std::function<void()> onStep;
    std::function<void()> onDone;

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
    int m_stepsLeft;
    int m_interval;
};

// The timer requests of an animator, as (kind, interval) pairs.
struct TimerRecorder {
    std::vector<std::pair<int, int>> calls;
    static void Callback(int kind, int interval, void* self) {
        static_cast<TimerRecorder*>(self)->calls.emplace_back(kind, interval);
    }
    std::vector<std::pair<int, int>> Take() { return std::exchange(calls, {}); }
};

constexpr std::pair<int, int> Start(int interval) { return {QZAnimator::kTimerStart, interval}; }
constexpr std::pair<int, int> Stop() { return {QZAnimator::kTimerStop, 0}; }

}  // namespace anim_test
