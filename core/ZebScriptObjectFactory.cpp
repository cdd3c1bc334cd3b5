/*
 * Keeps the process-wide choice of script object factory. Callers of the getter receive a usable
 * reference even before a factory is installed, because a null pointer selects the built-in
 * neutral one.
 */
#include "core/ZebScriptObjectFactory.h"

namespace {

// Ignores its arguments and reports 1, "not made". The unique_ptr references stay untouched, so
// timers and menu items remain with the caller.
class NeutralScriptObjectFactory final : public ZebScriptObjectFactory {
public:
    int CreateWindowObject(const QZString&, ZebObjWindow*) override { return 1; }
    int CreateImageObject(const QZString&, ZebObjImage*) override { return 1; }
    int CreateTextObject(const QZString&, ZebObjText*) override { return 1; }
    int CreateTextAreaObject(const QZString&, ZebObjTextArea*) override { return 1; }
    int CreateHotKeyObject(const QZString&, ZebObjHotKey*) override { return 1; }
    int CreateMenuItemObject(const QZString&, std::unique_ptr<ZebObjContextMenuItem>&) override { return 1; }
    int CreateTimerObject(const QZString&, std::unique_ptr<ZebObjTimer>&) override { return 1; }
    int CreatePreferenceObject(const QZString&, ZebPreference*) override { return 1; }
    int CreatePreferenceGroupObject(const QZString&, ZebPreferenceGroup*) override { return 1; }
};

NeutralScriptObjectFactory g_neutralFactory;
ZebScriptObjectFactory* g_factory = nullptr;

}  // namespace

// Stores only the pointer: a host must pass null here before destroying its factory, or the getter
// would return a dangling reference.
void ZebSetScriptObjectFactory(ZebScriptObjectFactory* factory) noexcept { g_factory = factory; }

ZebScriptObjectFactory& ZebGetScriptObjectFactory() noexcept {
    return g_factory != nullptr ? *g_factory : g_neutralFactory;
}
