#pragma once
// The properties every element class shares, addressed by ids below 100 (which mean the same in
// every class; ids from 100 up are a class's own). A class lists the ones it declares with
// ZebJSCommon("hOffset") in its property table and calls ZebJSGetObjectCommonProperty and
// ZebJSSetObjectCommonProperty from its Get and Set, in its own order. Both return false only with
// an exception pending; an id they do not answer is left unhandled on the access.
// Thread: the user-interface thread.
#include <jsapi.h>

#include <iterator>
#include <string_view>

#include "script/ZebJSClass.h"
#include "script/ZebJSNative.h"
#include "script/ZebJSPropertyAccess.h"

class ZebObject;

enum ZebJSCommonId : int {
    kZebJSIdName = 1,
    kZebJSIdHOffset = 2,
    kZebJSIdVOffset = 3,
    kZebJSIdHeight = 4,
    kZebJSIdWidth = 5,
    kZebJSIdZOrder = 6,
    kZebJSIdOpacity = 7,
    kZebJSIdHAlign = 8,
    kZebJSIdColor = 9,       // Text and TextArea answer it
    kZebJSIdBgOpacity = 10,  // Text and TextArea answer it
    kZebJSIdBgColor = 11,    // Text and TextArea answer it
    kZebJSIdTooltip = 12,
    kZebJSIdTracking = 13,
    kZebJSIdVAlign = 14,
    kZebJSIdContextMenuItems = 15,
    kZebJSIdWindow = 16,
    kZebJSIdOnMouseDown = 17,
    kZebJSIdOnMouseUp = 18,
    kZebJSIdOnMouseEnter = 19,
    kZebJSIdOnMouseExit = 20,
    kZebJSIdOnKeyDown = 21,
    kZebJSIdOnKeyUp = 22,
    kZebJSIdOnKeyPress = 23,
    kZebJSIdOnDragEnter = 24,
    kZebJSIdOnDragExit = 25,
    kZebJSIdOnMouseMove = 26,
    kZebJSIdOnDragDrop = 27,
    kZebJSIdOnGainFocus = 32,  // Window answers it
    kZebJSIdOnLoseFocus = 33,  // Window answers it
    kZebJSIdOnMultiClick = 37,
    kZebJSIdOnContextMenu = 38,
    kZebJSFirstClassId = 100,
};

// Every common name with its id; aliases share one.
inline constexpr ZebJSProperty kZebJSCommonProperties[] = {
    {"name", kZebJSIdName},
    {"hOffset", kZebJSIdHOffset},
    {"vOffset", kZebJSIdVOffset},
    {"height", kZebJSIdHeight},
    {"width", kZebJSIdWidth},
    {"zOrder", kZebJSIdZOrder},
    {"opacity", kZebJSIdOpacity},
    {"hAlign", kZebJSIdHAlign},
    {"alignment", kZebJSIdHAlign},
    {"color", kZebJSIdColor},
    {"colour", kZebJSIdColor},
    {"bgOpacity", kZebJSIdBgOpacity},
    {"bgColor", kZebJSIdBgColor},
    {"bgColour", kZebJSIdBgColor},
    {"tooltip", kZebJSIdTooltip},
    {"tracking", kZebJSIdTracking},
    {"vAlign", kZebJSIdVAlign},
    {"contextMenuItems", kZebJSIdContextMenuItems},
    {"window", kZebJSIdWindow},
    {"onMouseDown", kZebJSIdOnMouseDown},
    {"onMouseUp", kZebJSIdOnMouseUp},
    {"onMouseEnter", kZebJSIdOnMouseEnter},
    {"onMouseExit", kZebJSIdOnMouseExit},
    {"onKeyDown", kZebJSIdOnKeyDown},
    {"onKeyUp", kZebJSIdOnKeyUp},
    {"onKeyPress", kZebJSIdOnKeyPress},
    {"onDragEnter", kZebJSIdOnDragEnter},
    {"onDragExit", kZebJSIdOnDragExit},
    {"onMouseMove", kZebJSIdOnMouseMove},
    {"onDragDrop", kZebJSIdOnDragDrop},
    {"onGainFocus", kZebJSIdOnGainFocus},
    {"onLoseFocus", kZebJSIdOnLoseFocus},
    {"onMultiClick", kZebJSIdOnMultiClick},
    {"onContextMenu", kZebJSIdOnContextMenu},
};

// The row of a common name, for a class's table; an unknown name does not compile.
consteval ZebJSProperty ZebJSCommon(const char* name) {
    for (const ZebJSProperty& row : kZebJSCommonProperties) {
        if (std::string_view(row.name) == name) return row;
    }
    throw "not a common property name";
}

// The event name of an event-handler id (17 to 27, 32, 33, 37, 38), else null.
const char* ZebJSHandlerEventName(int id) noexcept;

// Reads and writes of the common ids. Writes set access.IsChanged() when the element's geometry or
// appearance changed.
ZEB_JS_RESULT ZebJSGetObjectCommonProperty(ZebObject* element, ZebJSPropertyAccess& access, int id);
ZEB_JS_RESULT ZebJSSetObjectCommonProperty(ZebObject* element, ZebJSPropertyAccess& access, int id);
// The same write for classes that do not look at the change.
ZEB_JS_RESULT ZebJSSetCommonProperty(ZebObject* element, ZebJSPropertyAccess& access, int id);

// An event-handler property of any event (also the class-specific ones: onFirstDisplay,
// onTimerFired, onSelect). Reading gives the script text of the element's action for the event
// (empty when none). Writing a function keeps the function itself in the action (it runs as a
// function) with its source text as the action's text; any other value stores its string form.
ZEB_JS_RESULT ZebJSGetHandlerProperty(ZebObject& element, ZebJSPropertyAccess& access, const char* event);
ZEB_JS_RESULT ZebJSSetHandlerProperty(ZebObject& element, ZebJSPropertyAccess& access, const char* event);
