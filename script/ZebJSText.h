#pragma once
// The script class Text: a one-line text element (ZebObjText), owned by the widget runtime. Besides
// the common properties it has its text (data, also text), font, size, style, scrolling, truncation,
// colour and background, and fade, slide and moveTo. new Text([window]) makes a text named
// "text001", ..., optionally in a window, whose object keeps that window's object alive. A script
// that adds an undeclared property gets a logged line and is stopped, without an exception.
#include "core/ZebObjText.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSTextSpec : ZebJSClassSpec {
    enum : int {
        kData = 100,
        kFont = 101,
        kSize = 102,
        kStyle = 103,
        kScrolling = 104,
        kTruncation = 105,
    };

    using Native = ZebObjText;
    static constexpr const char* kName = "Text";
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSCommon("name"),
        ZebJSCommon("hOffset"),
        ZebJSCommon("vOffset"),
        ZebJSCommon("width"),
        ZebJSCommon("height"),
        ZebJSCommon("zOrder"),
        ZebJSCommon("opacity"),
        ZebJSCommon("alignment"),
        ZebJSCommon("hAlign"),
        ZebJSCommon("tracking"),
        ZebJSCommon("tooltip"),
        ZebJSCommon("window"),
        ZebJSCommon("contextMenuItems"),
        ZebJSCommon("onMouseDown"),
        ZebJSCommon("onMouseUp"),
        ZebJSCommon("onMouseEnter"),
        ZebJSCommon("onMouseExit"),
        ZebJSCommon("onMouseMove"),
        ZebJSCommon("onKeyDown"),
        ZebJSCommon("onKeyUp"),
        ZebJSCommon("onDragEnter"),
        ZebJSCommon("onDragExit"),
        ZebJSCommon("onDragDrop"),
        ZebJSCommon("onMultiClick"),
        ZebJSCommon("onContextMenu"),
        {"data", kData},
        {"text", kData},
        {"font", kFont},
        {"size", kSize},
        {"style", kStyle},
        {"scrolling", kScrolling},
        {"truncation", kTruncation},
        ZebJSCommon("color"),
        ZebJSCommon("colour"),
        ZebJSCommon("bgOpacity"),
        ZebJSCommon("bgColor"),
        ZebJSCommon("bgColour"),
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kRuntime;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kLogAndStop;
    static constexpr const char* kAttributeLabel = "Text";

    static bool Construct(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSNative kConstructor = &Construct;
    static bool Fade(JSContext* cx, unsigned argc, JS::Value* vp);
    static bool Slide(JSContext* cx, unsigned argc, JS::Value* vp);
    static bool MoveTo(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSFunctionSpec kFunctions[] = {
        JS_FN("fade", &Fade, 3, 0),
        JS_FN("slide", &Slide, 3, 0),
        JS_FN("moveTo", &MoveTo, 3, 0),
        JS_FS_END,
    };

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& text, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& text, int id);
};

using ZebJSText = ZebJSClass<ZebJSTextSpec>;
