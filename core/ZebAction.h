#pragma once
// ZebAction: one event handler of an element or of the widget - the event name, the script text
// with where it came from, an optional interval and, once the script host has compiled it, its
// function. A plain value, copied field by field.
#include "core/QZString.h"
#include "core/ZebScriptHandle.h"

class ZebAction {
public:
    // The interval of an action that gives none.
    static constexpr float kNoInterval = -1.0f;

    // Empty texts, no interval, line 0, no function.
    ZebAction() = default;
    // An action of the given script; whole-second intervals from callers convert implicitly.
    ZebAction(const QZString& trigger, const QZString& script, const QZString& file, int line,
              float interval);

    // Whether running it would do anything: it has script text or a compiled function.
    bool IsRunnable() const noexcept { return !script.IsEmpty() || !function.IsNull(); }

    QZString trigger;              // the event name, for example "onMouseDown"
    QZString script;               // the script text
    float interval = kNoInterval;  // seconds
    int line = 0;                  // where the script begins in its file
    QZString file;                 // the source file, empty for inline script
    ZebScriptHandle function;      // the compiled function, when the script host attached one
    QZString extra;                // carried along with the action, empty unless a caller sets it
};
