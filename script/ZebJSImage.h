#pragma once
// The script class Image: an image element (a view element), owned by the widget runtime. Its own
// properties, functions and constructor join this spec; the common ones are those below.
#include "core/ZebViewElement.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSImageSpec : ZebJSClassSpec {
    using Native = ZebViewElement;
    static constexpr const char* kName = "Image";
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSCommon("name"),        ZebJSCommon("hOffset"),          ZebJSCommon("vOffset"),
        ZebJSCommon("width"),       ZebJSCommon("height"),           ZebJSCommon("zOrder"),
        ZebJSCommon("opacity"),     ZebJSCommon("alignment"),        ZebJSCommon("hAlign"),
        ZebJSCommon("vAlign"),      ZebJSCommon("tracking"),         ZebJSCommon("tooltip"),
        ZebJSCommon("window"),      ZebJSCommon("contextMenuItems"), ZebJSCommon("onMouseDown"),
        ZebJSCommon("onMouseUp"),   ZebJSCommon("onMouseEnter"),     ZebJSCommon("onMouseExit"),
        ZebJSCommon("onMouseMove"), ZebJSCommon("onDragEnter"),      ZebJSCommon("onDragExit"),
        ZebJSCommon("onDragDrop"),  ZebJSCommon("onMultiClick"),     ZebJSCommon("onContextMenu"),
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kRuntime;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "Image";

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& image, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& image, int id);
};

using ZebJSImage = ZebJSClass<ZebJSImageSpec>;
