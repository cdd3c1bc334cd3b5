#pragma once
// ZebActionRunner: how core runs an element's or the widget's action in the script engine. The
// script host installs its runner at start-up; until then the neutral runner runs nothing and
// reports false, so timers, menu items and events fire into nothing rather than fail.
// Thread: the user-interface thread, which owns every script.
#include "core/ZebAction.h"

class ZebObject;

class ZebActionRunner {
public:
    virtual ~ZebActionRunner() = default;
    // Runs the action (its compiled function when it has one, else its script text) with the
    // element as the event's target (null for window-level, global and timer actions). The label
    // names the run in error lines ("Timer/onTimerFired"); quiet leaves out the "Running JavaScript
    // for ..." line (script errors are reported either way). True when the run succeeded; a caller that has
    // nothing else to do with a failed run notes it with ZebLogFailedRun.
    [[nodiscard]] bool RunAction(const ZebAction& action, ZebObject* element, const char* label, bool quiet) {
        return DoRunAction(action, element, label, quiet);
    }

protected:
    // What RunAction does, for each runner to implement. RunAction itself is not virtual because
    // GCC does not warn when the result of a virtual call is dropped.
    virtual bool DoRunAction(const ZebAction& action, ZebObject* element, const char* label, bool quiet) = 0;
};

// Notes a failed run under its label in a verbose log line; the runner has reported the script's own
// error already, when there was one.
void ZebLogFailedRun(const char* label) noexcept;

// Installs the runner (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetActionRunner(ZebActionRunner* runner) noexcept;
// The installed runner, or the neutral one.
ZebActionRunner& ZebGetActionRunner() noexcept;
