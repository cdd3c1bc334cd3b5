#pragma once
// The script class HotKey: a hot-key element (ZebObjHotKey), owned by the widget runtime. Writing
// modifier or key registers the new combination in place of the one held; reads give the element's
// modifier, key, name and actions. new HotKey() makes a hot key named "hotKey001", ..., with the
// modifier "control" and no key, registered with the widget runtime.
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

    static bool Construct(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSNative kConstructor = &Construct;

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& hotKey, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& hotKey, int id);
};

using ZebJSHotKey = ZebJSClass<ZebJSHotKeySpec>;
