#include "script/ZebJSHost.h"

#include <memory>
#include <utility>

#include "core/ZebLog.h"
#include "core/ZebScriptObjectFactory.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSScriptObjectFactory.h"

namespace {

// A plain pointer on purpose: a holder the process never destroyed must not be torn down among the
// static destructors, after the widget runtime it deletes elements from.
ZebJSContext* g_holder = nullptr;
bool g_forcedRedraw = false;
// What the widget loader makes its script objects with while the holder lives.
ZebJSScriptObjectFactory g_objectFactory;

}  // namespace

int ZebJSCreateContext() {
    if (g_holder != nullptr) return 0;
    try {
        g_holder = std::make_unique<ZebJSContext>().release();
        ZebSetScriptObjectFactory(&g_objectFactory);
        return 0;
    } catch (const ZebJSContext::CantCreateContext& e) {
        ZebLogError("The script engine could not start: %s", e.what());
    } catch (...) {
        ZebLogError("%s", "The script engine could not start");
    }
    return 1;
}

int ZebJSDestroyContext() {
    if (g_holder == nullptr) return -1;
    // Gone from view before its teardown starts, so nothing reaches a half-destroyed holder.
    std::unique_ptr<ZebJSContext> holder(std::exchange(g_holder, nullptr));
    if (&ZebGetScriptObjectFactory() == &g_objectFactory) ZebSetScriptObjectFactory(nullptr);
    holder.reset();
    return 0;
}

ZebJSContext* ZebJSGetContext() noexcept { return g_holder; }

bool ZebJSRunElementAction(const ZebAction& action, ZebObject* element, const char* label, bool quiet) {
    return g_holder != nullptr &&
           g_holder->RunAction(action, element, QZString(label != nullptr ? label : ""), quiet);
}

bool ZebJSRunAction(const ZebAction& action, const char* label, bool quiet) {
    return ZebJSRunElementAction(action, nullptr, label, quiet);
}

bool ZebJSEvaluateScript(const QZString& script, const char* label, const QZString& file, int line,
                         bool quiet) {
    return g_holder != nullptr &&
           g_holder->RunScriptText(script, QZString(label != nullptr ? label : ""), file, line, quiet);
}

bool ZebJSEvaluateScript(const QZString& script, const char* label, const QZString& file, int line,
                         bool quiet, std::optional<QZString>& resultText) {
    resultText.reset();
    return g_holder != nullptr && g_holder->RunScriptText(script, QZString(label != nullptr ? label : ""),
                                                          file, line, quiet, resultText);
}

void ZebJSCollectAndRedraw(JSContext* cx) {
    if (ZebJSContext* host = ZebJSContext::From(cx)) host->CollectAndRedraw();
}

void ZebJSForceRedraw() noexcept { g_forcedRedraw = true; }
void ZebJSClearForcedRedraw() noexcept { g_forcedRedraw = false; }
bool ZebJSIsRedrawForced() noexcept { return g_forcedRedraw; }
