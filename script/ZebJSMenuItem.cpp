/*
 * Connects the script class MenuItem to its native item, which belongs to the script side and not
 * to the widget runtime. Title and the two flags go straight to the item, while onSelect passes
 * through the shared handler functions. Construction makes the script object, names and binds the
 * item, and then gives it to the script context to own.
 */
#include "script/ZebJSMenuItem.h"

#include <memory>

#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSConstruction.h"

namespace {

constexpr const char* kSelect = "onSelect";

bool SetFlag(ZebJSPropertyAccess& access, ZebObjContextMenuItem& item,
             void (ZebObjContextMenuItem::*set)(bool) noexcept) {
    int value = 0;
    // Any nonzero integer counts as on: assigning 2 to checked stores true, and Get then reports
    // 1.
    if (!access.ToInt(value)) return false;
    (item.*set)(value != 0);
    return true;
}

}  // namespace

bool ZebJSMenuItemSpec::Get(ZebJSPropertyAccess& access, Native& item, int id) {
    switch (id) {
        case kTitle:
            return access.ReturnText(item.GetTitle());
        case kOnSelect:
            return ZebJSGetHandlerProperty(item, access, kSelect);
        case kEnabled:
            return access.ReturnInt(item.IsEnabled() ? 1 : 0);
        case kChecked:
            return access.ReturnInt(item.IsChecked() ? 1 : 0);
        default:
            return ZebJSGetObjectCommonProperty(&item, access, id);
    }
}

bool ZebJSMenuItemSpec::Set(ZebJSPropertyAccess& access, Native& item, int id) {
    switch (id) {
        case kTitle: {
            QZString title;
            if (!access.ToText(title)) return false;
            item.SetTitle(title);
            return true;
        }
        case kOnSelect:
            return ZebJSSetHandlerProperty(item, access, kSelect);
        case kEnabled:
            return SetFlag(access, item, &ZebObjContextMenuItem::SetEnabled);
        case kChecked:
            return SetFlag(access, item, &ZebObjContextMenuItem::SetChecked);
        default:
            return ZebJSSetCommonProperty(&item, access, id);
    }
}

bool ZebJSMenuItemSpec::Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "MenuItem constructor", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        JS::RootedObject object(cx, ZebJSNewInstance<ZebJSMenuItem>(cx, args));
        if (object == nullptr) return false;
        auto item = std::make_unique<ZebObjContextMenuItem>();
        // The name is set by hand because the item is never registered, so no registration step
        // could supply one.
        item->SetName(ZebWidgetRuntime::NextContextMenuItemName());
        ZebObjContextMenuItem* raw = item.get();
        // The unique_ptr still owns the item here, so a failed bind destroys it on return.
        if (!ZebJSMenuItem::Bind(cx, object, raw)) return false;
        // From here item is empty and the context owns the element, hence the use of raw below.
        ZebJSContext::From(cx)->AdoptElement(std::move(item));
        if (!ZebJSSetNameProperty(cx, object, raw->GetName())) return false;
        args.rval().setObject(*object);
        return true;
    });
}
