#pragma once
// The process's script host: creating and destroying its one ZebJSContext, the entry points that
// run widget script through it, and the process-wide forced-redraw flag.
// Thread: the user-interface thread.
#include <jsapi.h>

#include <optional>

#include "core/QZString.h"
#include "core/ZebAction.h"

class ZebJSContext;
class ZebObject;

// 0 when the holder was made; 1 when its construction failed (logged; no holder then).
int ZebJSCreateContext();
// -1 when there is no holder (never made, or already destroyed); otherwise destroys it (every
// element first, then the engine context) and returns 0.
int ZebJSDestroyContext();
// The process's holder, null when there is none.
ZebJSContext* ZebJSGetContext() noexcept;

// ZebJSContext::RunAction on the process's holder; false without one.
[[nodiscard]] bool ZebJSRunElementAction(const ZebAction& action, ZebObject* element, const char* label,
                                         bool quiet);
[[nodiscard]] bool ZebJSRunAction(const ZebAction& action, const char* label, bool quiet);
// ZebJSContext::RunScriptText on the process's holder; false without one.
[[nodiscard]] bool ZebJSEvaluateScript(const QZString& script, const char* label, const QZString& file,
                                       int line, bool quiet);
// The same, with the string form of the completion value (nothing when it is undefined).
[[nodiscard]] bool ZebJSEvaluateScript(const QZString& script, const char* label, const QZString& file,
                                       int line, bool quiet, std::optional<QZString>& resultText);
// Full collection, then the redraw pass unconditionally (before an animation starts from script).
void ZebJSCollectAndRedraw(JSContext* cx);

// The forced-redraw flag: set when a script creates an Image or a Window or turns an image; the next
// garbage-collection step clears it and redraws even with automatic updates off.
void ZebJSForceRedraw() noexcept;
void ZebJSClearForcedRedraw() noexcept;
bool ZebJSIsRedrawForced() noexcept;
