/*
 * Makes a script object for a native element and publishes it under a global name. The public
 * functions choose the class, the property attributes and what is stored beforehand, while one
 * template runs the steps in a fixed order: new object, name to id, optional functions,
 * preparation, global property, binding, anchoring. The first step that fails ends the sequence
 * and the caller gets 1. Menu items and timers are handed to the context holder first, so the
 * template only ever works on a plain pointer.
 */
#include "script/ZebJSCreateObjects.h"

#include <js/PropertyAndElement.h>

#include "core/ZebLog.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSErrorReporter.h"
#include "script/ZebJSHost.h"
#include "script/ZebJSHotKey.h"
#include "script/ZebJSImage.h"
#include "script/ZebJSMenuItem.h"
#include "script/ZebJSText.h"
#include "script/ZebJSTextArea.h"
#include "script/ZebJSTimer.h"
#include "script/ZebJSWindow.h"

namespace {

constexpr unsigned kHiddenName = 0;
// JSPROP_PERMANENT is in neither attribute set, so even a read-only name stays configurable.
constexpr unsigned kFixedName = JSPROP_ENUMERATE | JSPROP_READONLY;

struct Options {
    unsigned attributes = kHiddenName;
    bool functionsOnObject = false;
};

// Makes the object, lets prepare() store what goes in before binding, defines the global name and
// binds. A failure is reported to the log and leaves no global name.
template <class Class, class Prepare>
int Create(const char* name, typename Class::Native* element, Options options, Prepare&& prepare) {
    ZebJSContext* host = ZebJSGetContext();
    if (host == nullptr || element == nullptr) return 1;
    JSContext* cx = host->GetContext();
    const bool ok = ZebJSNativeCall(cx, "create object", [&]() -> bool {
        // Object and id are rooted because the engine calls below can collect, which may move or
        // free whatever only a bare pointer holds.
        JS::RootedObject object(cx, Class::NewObject(cx));
        JS::RootedId id(cx);
        if (object == nullptr || !ZebJSTextToId(cx, QZString(name != nullptr ? name : ""), &id)) return false;
        if (options.functionsOnObject && !JS_DefineFunctions(cx, object, Class::Definition::kFunctions))
            return false;
        // Runs while the object is neither bound nor reachable by its global name, so a false
        // return ends the call with the global object untouched.
        if (!prepare(cx, object)) return false;
        if (!JS_DefinePropertyById(cx, host->Global(), id, object, options.attributes) ||
            !Class::Bind(cx, object, element)) {
            return false;
        }
        // Reached only when both the property and the binding are in place.
        host->AnchorBinding(object, host->Global(), id);
        return true;
    });
    if (ok) return 0;
    // The reporter returns false when no exception was pending; only then is this general line
    // needed.
    if (!ZebJSReportPendingException(cx)) ZebLogError("%s: the script object could not be made", name);
    return 1;
}

bool NothingToPrepare(JSContext*, JS::HandleObject) { return true; }

}  // namespace

int ZebJSCreateTextObject(const char* name, ZebObjText* element) {
    return Create<ZebJSText>(name, element, {}, NothingToPrepare);
}

int ZebJSCreateTextAreaObject(const char* name, ZebObjTextArea* element) {
    return Create<ZebJSTextArea>(name, element, {}, NothingToPrepare);
}

int ZebJSCreateWindowObject(const char* name, ZebObjWindow* element) {
    return Create<ZebJSWindow>(name, element, {kFixedName, true}, NothingToPrepare);
}

int ZebJSCreateImageObject(const char* name, ZebObjImage* element) {
    return Create<ZebJSImage>(name, element, {kFixedName, false}, NothingToPrepare);
}

int ZebJSCreateHotKeyObject(const char* name, ZebObjHotKey* element) {
    return Create<ZebJSHotKey>(name, element, {kFixedName, false},
                               [element](JSContext* cx, JS::HandleObject object) {
                                   const ZebJSAtoms& atoms = ZebJSContext::From(cx)->Atoms();
                                   JS::RootedValue modifier(cx);
                                   JS::RootedValue key(cx);
                                   return ZebJSStringValue(cx, element->GetModifier(), &modifier) &&
                                          ZebJSStringValue(cx, element->GetKey(), &key) &&
                                          JS_SetPropertyById(cx, object, atoms.modifier(), modifier) &&
                                          JS_SetPropertyById(cx, object, atoms.key(), key);
                               });
}

int ZebJSCreateMenuItemObject(const char* name, std::unique_ptr<ZebObjContextMenuItem> element) {
    ZebJSContext* host = ZebJSGetContext();
    if (host == nullptr || !element) return 1;
    // Taken before the move, since the unique_ptr no longer gives access to the item afterwards.
    ZebObjContextMenuItem* item = element.get();
    host->AdoptElement(std::move(element));
    // A local string, so that the pointer from c_str() stays valid for the whole Create call. Null
    // and "" both take a generated name.
    const QZString globalName =
        (name == nullptr || *name == '\0') ? ZebWidgetRuntime::NextContextMenuItemName() : QZString(name);
    return Create<ZebJSMenuItem>(globalName.c_str(), item, {}, NothingToPrepare);
}

int ZebJSCreateTimerObject(const char* name, std::unique_ptr<ZebObjTimer> element) {
    ZebJSContext* host = ZebJSGetContext();
    if (host == nullptr || !element) return 1;
    ZebObjTimer* timer = element.get();
    host->AdoptElement(std::move(element));
    return Create<ZebJSTimer>(name, timer, {}, NothingToPrepare);
}
