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
    // names the run in error lines ("Timer/onTimerFired"); quiet keeps script errors out of the
    // debug window. True when the run succeeded.
    virtual bool RunAction(const ZebAction& action, ZebObject* element, const char* label, bool quiet) = 0;
};

// Installs the runner (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetActionRunner(ZebActionRunner* runner) noexcept;
// The installed runner, or the neutral one.
ZebActionRunner& ZebGetActionRunner() noexcept;
