/*
 * Reads and writes the properties shared by the element classes, choosing the action by property
 * id. Plain values go straight to the element's getters and setters. For a window or menu items,
 * the script objects are first attached to the owner's script object, so that garbage collection
 * cannot take away what the element is about to point to. Event handlers are not listed one by one
 * in the switches: their ids drop through to a name look-up, and that name selects the element's
 * action.
 */
#include "script/ZebJSCommonProperties.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/ValueArray.h>

#include <memory>
#include <vector>

#include "core/ZebLog.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebObject.h"
#include "core/ZebViewElement.h"
#include "core/ZebWindowElement.h"
#include "script/ZebJSBinding.h"
#include "script/ZebJSHandlerFunction.h"
#include "script/ZebJSMenuItem.h"
#include "script/ZebJSWindow.h"

namespace {

// An integer property: set only when the value differs from the element's.
template <int (ZebObject::*Get)() const, void (ZebObject::*Set)(int)>
bool SetInteger(ZebJSPropertyAccess& access, ZebObject& element) {
    int value = 0;
    if (!access.ToBoundedInt(value)) return false;
    // Writing the current value neither calls the setter nor marks a change: with a width of 100,
    // assigning 100 has no effect, while 101 does both.
    if (value != (element.*Get)()) {
        (element.*Set)(value);
        access.SetChanged();
    }
    return true;
}

// The name setters take their word; an unknown word changes nothing, but counts as a change.
bool SetByName(ZebJSPropertyAccess& access, ZebObject& element, void (ZebObject::*set)(const QZString&)) {
    QZString text;
    if (!access.ToText(text)) return false;
    (element.*set)(text);
    access.SetChanged();
    return true;
}

// The menu-item objects of the assigned value, in order: the items of an array that are bound
// MenuItem objects, or the one item assigned. The script objects are collected first and their
// elements taken only once no more script can run, and the owner keeps the objects (not the array,
// which the script may change) alive, so no item can go while the element lists it.
bool SetContextMenuItems(ZebJSPropertyAccess& access, ZebObject& element) {
    JSContext* cx = access.Context();
    JS::RootedValueVector items(cx);
    JS::RootedValue value(cx, access.Value());
    // A value that is not an object, such as null or a number, skips the collecting and leaves the
    // list empty, so the assignment clears the menu.
    if (value.isObject()) {
        JS::RootedObject source(cx, &value.toObject());
        bool isArray = false;
        if (ZebJSMenuItem::NativeOf(source) != nullptr) {
            if (!items.append(value)) return false;
        } else if (!JS::IsArrayObject(cx, source, &isArray)) {
            // False from IsArrayObject means that the test itself failed, not that the value is no
            // array. A plain object passes the test with isArray false and clears the menu like
            // null.
            return false;
        } else if (isArray) {
            uint32_t length = 0;
            if (!JS::GetArrayLength(cx, source, &length)) return false;
            JS::RootedValue entry(cx);
            for (uint32_t i = 0; i < length; ++i) {
                // Reading an entry can run a script getter, which may change the array. The length
                // was read once, so the loop still ends after the original number of entries.
                if (!JS_GetElement(cx, source, i, &entry)) return false;
                // Other entries are dropped without an error and the order is kept: [a, 5, b]
                // gives a, b. A repeated item stays repeated.
                if (ZebJSMenuItem::NativeOf(entry) != nullptr && !items.append(entry)) return false;
            }
        }
    }
    JS::RootedObject kept(cx, JS::NewArrayObject(cx, items));
    if (kept == nullptr) return false;
    JS::RootedValue keptValue(cx, JS::ObjectValue(*kept));
    // Done before the element is touched, so a failure here leaves its present list in place.
    if (!ZebJSKeepAlive(cx, access.Object(), kZebJSIdContextMenuItems, keptValue)) return false;
    std::vector<ZebObjContextMenuItem*> list;
    for (size_t i = 0; i < items.length(); ++i) {
        // Asked a second time, because a getter that ran while the array was read may have unbound
        // an item accepted earlier; such an item is left out.
        if (ZebObjContextMenuItem* native = ZebJSMenuItem::NativeOf(items[i])) list.push_back(native);
    }
    element.SetContextMenuItems(std::move(list));
    return true;
}

bool GetWindow(ZebJSPropertyAccess& access, ZebObject& element) {
    auto* view = dynamic_cast<ZebViewElement*>(&element);
    // Only view elements have a parent window, so the property stays unhandled for other kinds.
    if (view == nullptr) return access.NotHandled();
    ZebWindowElement* window = view->GetParentWindow();
    // A view that no window holds yet, or whose window has no script object, reads null.
    return access.ReturnObject(window != nullptr ? ZebJSObjectOf(window->GetJSObject()) : nullptr);
}

// The view moves into the window, and the view's object keeps the window's alive, so the window
// element cannot be deleted while the view records it.
bool SetWindow(ZebJSPropertyAccess& access, ZebObject& element) {
    auto* view = dynamic_cast<ZebViewElement*>(&element);
    JS::MutableHandleValue value = access.Value();
    // Null does not take the view out of its window here; the write is left to the calling class.
    if (value.isNull() || view == nullptr) return access.NotHandled();
    // A value of the wrong type is logged but raises no exception: the script goes on and the view
    // stays where it was.
    if (!ZebJSWindow::IsInstance(value)) {
        ZebLogError("%s: Cannot set window attribute to non-Window object", element.GetName().c_str());
        return true;
    }
    ZebWindowElement* window = ZebJSWindow::NativeOf(value);
    // A Window object without an element behind it changes nothing, and this case is not logged.
    if (window == nullptr) return true;
    // Must come before SetParentWindow: if it fails, the view has not yet recorded a window that
    // nothing holds for it.
    if (!ZebJSKeepAlive(access.Context(), access.Object(), kZebJSIdWindow, value)) return false;
    view->SetParentWindow(window);
    return true;
}

// The source text of a function value (its toString without running any script).
bool FunctionSource(JSContext* cx, JS::HandleObject callable, QZString& text) {
    // A callable need not be a function object; a callable proxy, for instance, gives null here
    // and takes the ordinary string conversion below.
    if (JSFunction* function = JS_GetObjectFunction(callable)) {
        JS::RootedFunction rooted(cx, function);
        JS::RootedString source(cx, JS_DecompileFunction(cx, rooted));
        return source != nullptr && ZebJSStringToText(cx, source, text);
    }
    JS::RootedValue value(cx, JS::ObjectValue(*callable));
    return ZebJSValueToText(cx, value, text);
}

}  // namespace

const char* ZebJSHandlerEventName(int id) noexcept {
    // The range test needs the ids from onMouseDown to onDragDrop to stay consecutive, with no
    // other property among them. Id 20 passes and gives "onMouseExit"; id 28 gives null.
    const bool handler = (id >= kZebJSIdOnMouseDown && id <= kZebJSIdOnDragDrop) ||
                         id == kZebJSIdOnGainFocus || id == kZebJSIdOnLoseFocus ||
                         id == kZebJSIdOnMultiClick || id == kZebJSIdOnContextMenu;
    if (!handler) return nullptr;
    // The property name doubles as the trigger name of the action. Handler ids have no aliases in
    // the table, so the first match is the only one.
    for (const ZebJSProperty& row : kZebJSCommonProperties) {
        if (row.id == id) return row.name;
    }
    return nullptr;
}

bool ZebJSGetObjectCommonProperty(ZebObject* element, ZebJSPropertyAccess& access, int id) {
    // An object that has no element leaves the read unhandled instead of raising an exception.
    if (element == nullptr) return access.NotHandled();
    switch (id) {
        case kZebJSIdHOffset:
            return access.ReturnInt(element->GetHOffset());
        case kZebJSIdVOffset:
            return access.ReturnInt(element->GetVOffset());
        case kZebJSIdHeight:
            return access.ReturnInt(element->GetHeight());
        case kZebJSIdWidth:
            return access.ReturnInt(element->GetWidth());
        case kZebJSIdZOrder:
            return access.ReturnInt(element->GetZOrder());
        case kZebJSIdOpacity:
            return access.ReturnInt(element->GetOpacity());
        case kZebJSIdName:
            return access.ReturnText(element->GetName());
        case kZebJSIdHAlign:
            return access.ReturnText(element->GetHAlignName());
        case kZebJSIdTooltip:
            return access.ReturnText(element->GetTooltip());
        case kZebJSIdTracking:
            return access.ReturnText(element->GetTrackingName());
        case kZebJSIdVAlign:
            return access.ReturnText(element->GetVAlignName());
        case kZebJSIdWindow:
            return GetWindow(access, *element);
        case kZebJSIdOnGainFocus:
        case kZebJSIdOnLoseFocus:
            return access.NotHandled();  // the window class's own
        default:
            break;
    }
    // Id 17 arrives here and reads the action for "onMouseDown"; id 9, a colour, gets no event
    // name and stays unhandled.
    if (const char* event = ZebJSHandlerEventName(id))
        return ZebJSGetHandlerProperty(*element, access, event);
    // contextMenuItems reads what was last assigned; colours and the rest belong to the classes.
    return access.NotHandled();
}

bool ZebJSSetObjectCommonProperty(ZebObject* element, ZebJSPropertyAccess& access, int id) {
    if (element == nullptr) return access.NotHandled();
    switch (id) {
        case kZebJSIdHOffset:
            return SetInteger<&ZebObject::GetHOffset, &ZebObject::SetHOffset>(access, *element);
        case kZebJSIdVOffset:
            return SetInteger<&ZebObject::GetVOffset, &ZebObject::SetVOffset>(access, *element);
        case kZebJSIdHeight:
            return SetInteger<&ZebObject::GetHeight, &ZebObject::SetHeight>(access, *element);
        case kZebJSIdWidth:
            return SetInteger<&ZebObject::GetWidth, &ZebObject::SetWidth>(access, *element);
        case kZebJSIdZOrder:
            return SetInteger<&ZebObject::GetZOrder, &ZebObject::SetZOrder>(access, *element);
        case kZebJSIdOpacity:
            return SetInteger<&ZebObject::GetOpacity, &ZebObject::SetOpacity>(access, *element);
        case kZebJSIdName:
            // Returning true without marking the access unhandled swallows the write: the script
            // sees no error.
            return true;  // an element keeps its name
        case kZebJSIdHAlign:
            return SetByName(access, *element, &ZebObject::SetHAlignByName);
        case kZebJSIdTracking:
            return SetByName(access, *element, &ZebObject::SetTrackingByName);
        case kZebJSIdVAlign:
            return SetByName(access, *element, &ZebObject::SetVAlignByName);
        case kZebJSIdTooltip: {
            QZString text;
            if (!access.ToText(text)) return false;
            element->SetTooltip(text);
            // Unlike the integer properties, the tooltip is not compared first, so assigning the
            // same text again still counts as a change.
            access.SetChanged();
            return true;
        }
        // Neither this write nor the window's marks a change on the access.
        case kZebJSIdContextMenuItems:
            return SetContextMenuItems(access, *element);
        case kZebJSIdWindow:
            return SetWindow(access, *element);
        // These two cases must stay: ZebJSHandlerEventName knows both ids, so without them the
        // write would be stored as an action here and never be left to the class.
        case kZebJSIdOnGainFocus:
        case kZebJSIdOnLoseFocus:
            return access.NotHandled();
        default:
            break;
    }
    if (const char* event = ZebJSHandlerEventName(id))
        return ZebJSSetHandlerProperty(*element, access, event);
    return access.NotHandled();
}

bool ZebJSSetCommonProperty(ZebObject* element, ZebJSPropertyAccess& access, int id) {
    return ZebJSSetObjectCommonProperty(element, access, id);
}

bool ZebJSGetHandlerProperty(ZebObject& element, ZebJSPropertyAccess& access, const char* event) {
    // After a function f was assigned, this gives f's source text rather than f, so a script
    // comparing the property with f gets false.
    return access.ReturnText(element.GetAction(QZString(event)).script);
}

bool ZebJSSetHandlerProperty(ZebObject& element, ZebJSPropertyAccess& access, const char* event) {
    JSContext* cx = access.Context();
    const QZString trigger(event);
    QZString text;
    JS::RootedValue value(cx, access.Value());
    // Tested before the conversion to text, which would reduce a function to a string and lose the
    // function object.
    if (value.isObject() && JS::IsCallable(&value.toObject())) {
        JS::RootedObject function(cx, &value.toObject());
        if (!FunctionSource(cx, function, text)) return false;
        ZebAction action(trigger, text, QZString(), 0, ZebAction::kNoInterval);
        // The script context looks at the action's function before its text, so with a handle set
        // the text serves for reading back. An object without a binding gets no handle, and its
        // action holds the text alone.
        if (ZebJSBinding* binding = ZebJSBindingOf(access.Object())) {
            action.function = ZebScriptHandle(std::make_shared<ZebJSHandlerFunction>(*binding, function));
        }
        element.SetAction(trigger, action);
        return true;
    }
    // The text is not parsed here, so a syntax error in it does not fail the assignment.
    if (!access.ToText(text)) return false;
    element.SetActionScript(trigger, text, QZString(), 0);
    return true;
}
