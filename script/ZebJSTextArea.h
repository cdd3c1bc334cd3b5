#pragma once
// The script class TextArea: an editable text area (a view element), owned by the widget runtime.
// Its own properties, functions and constructor join this spec; the common ones are those below. A
// script that adds an undeclared property gets a logged line and is stopped, without an exception.
#include "core/ZebViewElement.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSTextAreaSpec : ZebJSClassSpec {
    using Native = ZebViewElement;
    static constexpr const char* kName = "TextArea";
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
        ZebJSCommon("onKeyPress"),
        ZebJSCommon("onDragEnter"),
        ZebJSCommon("onDragExit"),
        ZebJSCommon("onDragDrop"),
        ZebJSCommon("onMultiClick"),
        ZebJSCommon("onContextMenu"),
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kRuntime;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kLogAndStop;
    static constexpr const char* kAttributeLabel = "TextArea";

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& textArea, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& textArea, int id);
};

using ZebJSTextArea = ZebJSClass<ZebJSTextAreaSpec>;
