#pragma once
// The script class Window: a window element (ZebWindowElement). Its own properties, functions and
// constructor join this spec; the common ones are those below. A write that changes the window's
// geometry or appearance marks the element changed.
#include "core/ZebWindowElement.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSWindowSpec : ZebJSClassSpec {
    using Native = ZebWindowElement;
    static constexpr const char* kName = "Window";
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSCommon("name"),        ZebJSCommon("hOffset"),       ZebJSCommon("vOffset"),
        ZebJSCommon("width"),       ZebJSCommon("height"),        ZebJSCommon("zOrder"),
        ZebJSCommon("opacity"),     ZebJSCommon("alignment"),     ZebJSCommon("contextMenuItems"),
        ZebJSCommon("onMouseDown"), ZebJSCommon("onMouseUp"),     ZebJSCommon("onMouseEnter"),
        ZebJSCommon("onMouseExit"), ZebJSCommon("onMultiClick"),  ZebJSCommon("onKeyDown"),
        ZebJSCommon("onKeyUp"),     ZebJSCommon("onContextMenu"),
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kRuntime;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "Window";

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& window, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& window, int id);
};

using ZebJSWindow = ZebJSClass<ZebJSWindowSpec>;
