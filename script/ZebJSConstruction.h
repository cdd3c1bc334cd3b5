#pragma once
// What the constructors of the element classes share: the new object of a call with or without
// new, the "name" property a constructed object is given once it is bound, and the whole
// construction of an image, text or text area with its optional window.
// Thread: the user-interface thread.
#include <js/CallArgs.h>
#include <jsapi.h>

#include <memory>

#include "core/QZString.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSBinding.h"
#include "script/ZebJSCommonProperties.h"
#include "script/ZebJSNative.h"
#include "script/ZebJSWindow.h"

// The object a constructor of the class makes: with new, of new.target's prototype; called as a
// plain function, of the class's own prototype. Null with an exception pending.
template <class Class>
JSObject* ZebJSNewInstance(JSContext* cx, const JS::CallArgs& args) {
    return args.isConstructing() ? Class::NewObjectForConstructor(cx, args) : Class::NewObject(cx);
}

// Assigns the element's name to the object's "name" property, through its accessor as a script
// assignment would.
ZEB_JS_RESULT ZebJSSetNameProperty(JSContext* cx, JS::HandleObject object, const QZString& name);

// Refuses an argument that is not a Window object: "<constructor>: Invalid parameter type (<type>
// instead of Window)" as the pending exception.
ZEB_JS_RESULT ZebJSCheckWindowArgument(JSContext* cx, const JS::CallArgs& args, const char* constructor);

// new Image([window]) and its like: the optional argument must be a Window object; a new element
// registered with the runtime under its kind's next default name, bound to the new object, moved
// into the window's view tree when one was given (the object then keeps the window's object alive),
// and its name set on the object. The object is the call's result.
template <class Class>
ZEB_JS_RESULT ZebJSConstructView(JSContext* cx, const JS::CallArgs& args, const char* constructor,
                                 bool (ZebWidgetRuntime::*registerIt)(const QZString&,
                                                                      std::unique_ptr<ZebViewElement>)) {
    if (!ZebJSCheckWindowArgument(cx, args, constructor)) return false;
    JS::RootedObject object(cx, ZebJSNewInstance<Class>(cx, args));
    if (object == nullptr) return false;
    auto element = std::make_unique<typename Class::Native>();
    typename Class::Native* raw = element.get();
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    // Refused only when a widget file took the next default name: the runtime then keeps the element
    // unlisted, and it is bound all the same.
    (void)(runtime.*registerIt)(QZString(), std::move(element));
    if (!Class::Bind(cx, object, raw)) {
        runtime.RemoveElement(raw);
        return false;
    }
    if (args.length() > 0) {
        if (ZebWindowElement* window = ZebJSWindow::NativeOf(args[0])) {
            if (!ZebJSKeepAlive(cx, object, kZebJSIdWindow, args[0])) return false;
            raw->SetParentWindow(window);
        }
    }
    if (!ZebJSSetNameProperty(cx, object, raw->GetName())) return false;
    args.rval().setObject(*object);
    return true;
}
