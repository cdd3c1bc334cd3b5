#pragma once
// The script class Window: a window element (ZebObjWindow), owned by the widget runtime. Besides the
// common properties it has title, shadow, visible, level, locked and the handlers onFirstDisplay,
// onGainFocus and onLoseFocus, and recalcShadow() and moveTo(). A write that changes the window's
// geometry or appearance marks the element changed. new Window([name]) checks the name (a bad one
// is logged and stops the script), registers the window (the widget's first becomes its main
// window), applies the widget's built-in window preferences, restores the saved position and forces
// a redraw after the run.
#include "core/ZebObjWindow.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSWindowSpec : ZebJSClassSpec {
    enum : int {
        kTitle = 100,
        kShadow = 102,
        kVisible = 103,
        kLevel = 104,
        kOnFirstDisplay = 105,
        kLocked = 106,
    };

    using Native = ZebObjWindow;
    static constexpr const char* kName = "Window";
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSCommon("name"),
        ZebJSCommon("hOffset"),
        ZebJSCommon("vOffset"),
        ZebJSCommon("width"),
        ZebJSCommon("height"),
        ZebJSCommon("zOrder"),
        ZebJSCommon("opacity"),
        ZebJSCommon("alignment"),
        ZebJSCommon("contextMenuItems"),
        ZebJSCommon("onMouseDown"),
        ZebJSCommon("onMouseUp"),
        ZebJSCommon("onMouseEnter"),
        ZebJSCommon("onMouseExit"),
        ZebJSCommon("onMultiClick"),
        ZebJSCommon("onKeyDown"),
        ZebJSCommon("onKeyUp"),
        ZebJSCommon("onContextMenu"),
        {"title", kTitle},
        {"shadow", kShadow},
        {"visible", kVisible},
        {"level", kLevel},
        {"onFirstDisplay", kOnFirstDisplay},
        {"locked", kLocked},
        ZebJSCommon("onGainFocus"),
        ZebJSCommon("onLoseFocus"),
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kRuntime;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "Window";

    static bool Construct(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSNative kConstructor = &Construct;
    static constexpr unsigned kConstructorArgs = 1;
    static bool RecalcShadow(JSContext* cx, unsigned argc, JS::Value* vp);
    static bool MoveTo(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSFunctionSpec kFunctions[] = {
        JS_FN("recalcShadow", &RecalcShadow, 0, 0),
        JS_FN("moveTo", &MoveTo, 3, 0),
        JS_FS_END,
    };

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& window, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& window, int id);
};

using ZebJSWindow = ZebJSClass<ZebJSWindowSpec>;
