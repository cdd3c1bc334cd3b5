#pragma once
// The script class MenuItem: an item of an element's context menu (ZebObjContextMenuItem), owned
// by its script object. Its own properties (title, onSelect, enabled, checked) and constructor join
// this spec; of the common ones it declares only name, which reads what was last assigned.
#include "core/ZebObjContextMenuItem.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSMenuItemSpec : ZebJSClassSpec {
    using Native = ZebObjContextMenuItem;
    static constexpr const char* kName = "MenuItem";
    static constexpr ZebJSProperty kProperties[] = {ZebJSCommon("name")};
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kScript;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "ContextMenuItem";

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& item, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& item, int id);
};

using ZebJSMenuItem = ZebJSClass<ZebJSMenuItemSpec>;
