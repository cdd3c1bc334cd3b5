#pragma once
// Fakes shared by the element and preference tests: a script runner that records what would run,
// a timer service that hands out ids and records periods, and a log sink that keeps the lines.
// Each installs itself for its lifetime and restores the neutral default when it goes.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/QZString.h"
#include "core/ZebActionRunner.h"
#include "core/ZebLog.h"
#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"
#include "core/ZebTimerService.h"

namespace elements_test {

struct RecordedRun {
    std::string script;
    ZebObject* element;
    std::string label;
    bool quiet;
};

class RecordingRunner final : public ZebActionRunner {
public:
    RecordingRunner() { ZebSetActionRunner(this); }
    ~RecordingRunner() override { ZebSetActionRunner(nullptr); }
    bool DoRunAction(const ZebAction& action, ZebObject* element, const char* label, bool quiet) override {
        runs.push_back({action.script.ToStdString(), element, label, quiet});
        if (onRun) onRun();
        return succeeds;
    }
    std::vector<RecordedRun> runs;
    std::function<void()> onRun;  // what the "script" does while it runs
    bool succeeds = true;         // what the run reports
};

class FakeTimerService final : public ZebTimerService {
public:
    FakeTimerService() { ZebSetTimerService(this); }
    ~FakeTimerService() override { ZebSetTimerService(nullptr); }
    unsigned SetTimer(int periodMs, Callback callback) override {
        const unsigned id = ++m_lastId;
        running[id] = {periodMs, std::move(callback)};
        ++started;
        return id;
    }
    void KillTimer(unsigned timerId) override {
        if (running.erase(timerId)) ++killed;
    }
    // Ticks the timer as the event loop would.
    void Tick(unsigned timerId) {
        auto found = running.find(timerId);
        if (found == running.end()) return;
        Callback callback = found->second.callback;  // the tick may kill its own timer
        callback(timerId);
    }
    int PeriodOf(unsigned timerId) const {
        auto found = running.find(timerId);
        return found == running.end() ? -1 : found->second.period;
    }

    struct Running {
        int period;
        Callback callback;
    };
    std::map<unsigned, Running> running;
    int started = 0;
    int killed = 0;

private:
    unsigned m_lastId = 0;
};

// Lets every log line through (debug level on) and keeps the error lines.
class LogCapture final : public ZebLogSink, public ZebLogContext {
public:
    // Puts back the context it replaced: the process runtime installs itself as the log context.
    LogCapture() : m_previousContext(&ZebGetLogContext()) {
        ZebSetLogContext(this);
        ZebSetLogSink(this);
    }
    ~LogCapture() override {
        ZebSetLogSink(nullptr);
        ZebSetLogContext(m_previousContext);
    }
    int GetDebugLevel() const noexcept override { return level; }
    QZString GetWidgetName() const override { return QZString(); }

    void Print(const CStringW& text) override { lines.push_back(Utf8(text)); }
    void PrintTimed(const CStringW& text) override { lines.push_back(Utf8(text)); }
    void PrintError(const CStringW& text) override { errors.push_back(Utf8(text)); }
    void PrintScriptError(const CStringW& message, const CStringW&, const CStringW&, int) override {
        errors.push_back(Utf8(message));
    }
    void PrintScriptWarning(const CStringW& message, const CStringW&, const CStringW&) override {
        lines.push_back(Utf8(message));
    }
    void PrintInfo(const CStringW& text) override { lines.push_back(Utf8(text)); }
    void ShowWindow() override {}

    std::vector<std::string> lines;
    std::vector<std::string> errors;
    int level = kZebDebugOn;

private:
    static std::string Utf8(const CStringW& text) { return QZString(text).ToStdString(); }

    const ZebLogContext* m_previousContext;
};

}  // namespace elements_test
