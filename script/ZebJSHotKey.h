#pragma once
// The script class HotKey: a hot-key element (ZebObjHotKey), owned by the widget runtime. It
// answers no reads (every property reads what was last assigned, or what creation stored); writing
// modifier or key registers the new combination.
#include "core/ZebObjHotKey.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSHotKeySpec : ZebJSClassSpec {
    enum : int { kModifier = 100, kKey = 101 };

    using Native = ZebObjHotKey;
    static constexpr const char* kName = "HotKey";
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSCommon("name"), ZebJSCommon("onKeyDown"), ZebJSCommon("onKeyUp"), {"modifier", kModifier},
        {"key", kKey},
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kRuntime;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "HotKey";

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& hotKey, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& hotKey, int id);
};

using ZebJSHotKey = ZebJSClass<ZebJSHotKeySpec>;
