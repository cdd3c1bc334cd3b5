#pragma once
// The script class TextArea: an editable text area (ZebObjTextArea), owned by the widget runtime.
// Besides the common properties it has its text (data, also text), editable, font, size, style,
// colours, lines, columns, spellcheck, scrollbar and secure, and focus, select, replaceSelection and
// rejectKeyPress (for an onKeyPress handler). Reads of the text, editable, font, size, colour,
// spellcheck and scrollbar come from the element; the element keeps no readable form of the others,
// which read what was last assigned. new TextArea([window]) makes a text area named "textArea001",
// ..., optionally in a window, whose object keeps that window's object alive. A script that adds an
// undeclared property gets a logged line and is stopped, without an exception.
#include "core/ZebObjTextArea.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSTextAreaSpec : ZebJSClassSpec {
    enum : int {
        kData = 100,
        kFont = 101,
        kSize = 102,
        kStyle = 103,
        kLines = 120,
        kColumns = 121,
        kEditable = 122,
        kSpellcheck = 123,
        kScrollbar = 124,
        kSecure = 125,
    };

    using Native = ZebObjTextArea;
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
        {"data", kData},
        {"text", kData},
        {"editable", kEditable},
        {"font", kFont},
        {"size", kSize},
        {"style", kStyle},
        ZebJSCommon("color"),
        ZebJSCommon("colour"),
        ZebJSCommon("bgOpacity"),
        ZebJSCommon("bgColor"),
        ZebJSCommon("bgColour"),
        {"lines", kLines},
        {"columns", kColumns},
        {"spellcheck", kSpellcheck},
        {"scrollbar", kScrollbar},
        {"secure", kSecure},
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kRuntime;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kLogAndStop;
    static constexpr const char* kAttributeLabel = "TextArea";

    static bool Construct(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSNative kConstructor = &Construct;
    static bool Focus(JSContext* cx, unsigned argc, JS::Value* vp);
    static bool Select(JSContext* cx, unsigned argc, JS::Value* vp);
    static bool ReplaceSelection(JSContext* cx, unsigned argc, JS::Value* vp);
    static bool RejectKeyPress(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSFunctionSpec kFunctions[] = {
        JS_FN("focus", &Focus, 0, 0),
        JS_FN("select", &Select, 2, 0),
        JS_FN("replaceSelection", &ReplaceSelection, 1, 0),
        JS_FN("rejectKeyPress", &RejectKeyPress, 0, 0),
        JS_FS_END,
    };

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& textArea, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& textArea, int id);
};

using ZebJSTextArea = ZebJSClass<ZebJSTextAreaSpec>;
