#pragma once
// The script class Image: an image element (ZebObjImage), owned by the widget runtime. Besides the
// common properties it has the picture's source (in script path form), its own size, rotation
// about a registration point, file icon, clip rectangle, fill mode, tile origin and colour effects,
// and fade, slide, moveTo and reload. new Image([window]) makes an image named "image001", ...,
// optionally in a window, and forces a redraw after the run; the image keeps that window's script
// object alive.
#include "core/ZebObjImage.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSImageSpec : ZebJSClassSpec {
    enum : int {
        kSrc = 100,
        kSrcWidth = 101,
        kSrcHeight = 102,
        kRotation = 103,
        kHRegistrationPoint = 104,
        kVRegistrationPoint = 105,
        kUseFileIcon = 106,
        kClipRect = 107,
        kFillMode = 108,
        kTileOrigin = 109,
        kColorize = 110,
        kHSLTinting = 111,
        kHSLAdjustment = 112,
    };

    using Native = ZebObjImage;
    static constexpr const char* kName = "Image";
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
        ZebJSCommon("vAlign"),
        ZebJSCommon("tracking"),
        ZebJSCommon("tooltip"),
        ZebJSCommon("window"),
        ZebJSCommon("contextMenuItems"),
        ZebJSCommon("onMouseDown"),
        ZebJSCommon("onMouseUp"),
        ZebJSCommon("onMouseEnter"),
        ZebJSCommon("onMouseExit"),
        ZebJSCommon("onMouseMove"),
        ZebJSCommon("onDragEnter"),
        ZebJSCommon("onDragExit"),
        ZebJSCommon("onDragDrop"),
        ZebJSCommon("onMultiClick"),
        ZebJSCommon("onContextMenu"),
        {"src", kSrc},
        ZebJSReadOnly("srcWidth", kSrcWidth),
        ZebJSReadOnly("srcHeight", kSrcHeight),
        {"rotation", kRotation},
        {"hRegistrationPoint", kHRegistrationPoint},
        {"vRegistrationPoint", kVRegistrationPoint},
        {"useFileIcon", kUseFileIcon},
        {"clipRect", kClipRect},
        {"fillMode", kFillMode},
        {"tileOrigin", kTileOrigin},
        {"colorize", kColorize},
        {"hslTinting", kHSLTinting},
        {"hslAdjustment", kHSLAdjustment},
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kRuntime;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "Image";

    static bool Construct(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSNative kConstructor = &Construct;
    static bool Fade(JSContext* cx, unsigned argc, JS::Value* vp);
    static bool Slide(JSContext* cx, unsigned argc, JS::Value* vp);
    static bool MoveTo(JSContext* cx, unsigned argc, JS::Value* vp);
    static bool Reload(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSFunctionSpec kFunctions[] = {
        JS_FN("fade", &Fade, 3, 0),
        JS_FN("slide", &Slide, 3, 0),
        JS_FN("moveTo", &MoveTo, 3, 0),
        JS_FN("reload", &Reload, 0, 0),
        JS_FS_END,
    };

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& image, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& image, int id);
};

using ZebJSImage = ZebJSClass<ZebJSImageSpec>;
