/*
 * Connects the script class HotKey to its native element: property access goes straight to the
 * bound element, and ids other than modifier and key fall through to the shared element
 * properties. Construction makes the script object first, then hands a new element to the widget
 * runtime, then binds the two and publishes the name.
 */
#include "script/ZebJSHotKey.h"

#include <memory>

#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSConstruction.h"

bool ZebJSHotKeySpec::Get(ZebJSPropertyAccess& access, Native& hotKey, int id) {
    switch (id) {
        case kModifier:
            return access.ReturnText(hotKey.GetModifier());
        case kKey:
            return access.ReturnText(hotKey.GetKey());
        default:
            return ZebJSGetObjectCommonProperty(&hotKey, access, id);
    }
}

bool ZebJSHotKeySpec::Set(ZebJSPropertyAccess& access, Native& hotKey, int id) {
    // Common ids leave before the text conversion, so the else branch below can only mean key.
    if (id != kModifier && id != kKey) return ZebJSSetCommonProperty(&hotKey, access, id);
    QZString text;
    if (!access.ToText(text)) return false;
    if (id == kModifier) {
        hotKey.SetModifier(text);
    } else {
        hotKey.SetKey(text);
    }
    return true;
}

bool ZebJSHotKeySpec::Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "HotKey constructor", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        JS::RootedObject object(cx, ZebJSNewInstance<ZebJSHotKey>(cx, args));
        if (object == nullptr) return false;
        auto hotKey = std::make_unique<ZebObjHotKey>();
        // Taken before the move empties hotKey; binding, naming and cleanup still need the
        // element.
        ZebObjHotKey* raw = hotKey.get();
        ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
        // Refused only when a widget file took the next default name: the runtime then keeps the
        // element unlisted, and it is bound all the same.
        (void)runtime.RegisterHotKey(QZString(), std::move(hotKey));
        if (!ZebJSHotKey::Bind(cx, object, raw)) {
            runtime.RemoveElement(raw);
            return false;
        }
        if (!ZebJSSetNameProperty(cx, object, raw->GetName())) return false;
        args.rval().setObject(*object);
        return true;
    });
}
