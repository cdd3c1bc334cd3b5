#pragma once
// The script class MenuItem: an item of an element's context menu (ZebObjContextMenuItem), owned
// by its script object: title, onSelect (its action), enabled and checked (read as 0 or 1), and the
// element's name. new MenuItem() makes an enabled, unchecked item without a title, named
// "ContextMenuItem001", ..., that the widget runtime does not list; an element's contextMenuItems
// keep the objects of their items alive.
#include "core/ZebObjContextMenuItem.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSMenuItemSpec : ZebJSClassSpec {
    enum : int { kTitle = 100, kOnSelect = 101, kEnabled = 102, kChecked = 103 };

    using Native = ZebObjContextMenuItem;
    static constexpr const char* kName = "MenuItem";
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSCommon("name"),   {"title", kTitle},     {"onSelect", kOnSelect},
        {"enabled", kEnabled}, {"checked", kChecked},
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kScript;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "ContextMenuItem";

    static bool Construct(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSNative kConstructor = &Construct;

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& item, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& item, int id);
};

using ZebJSMenuItem = ZebJSClass<ZebJSMenuItemSpec>;
