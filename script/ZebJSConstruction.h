#pragma once
// What the constructors of the element classes share: the new object of a call with or without
// new, and the "name" property a constructed object is given once it is bound.
// Thread: the user-interface thread.
#include <js/CallArgs.h>
#include <jsapi.h>

#include "core/QZString.h"
#include "script/ZebJSNative.h"

// The object a constructor of the class makes: with new, of new.target's prototype; called as a
// plain function, of the class's own prototype. Null with an exception pending.
template <class Class>
JSObject* ZebJSNewInstance(JSContext* cx, const JS::CallArgs& args) {
    return args.isConstructing() ? Class::NewObjectForConstructor(cx, args) : Class::NewObject(cx);
}

// Assigns the element's name to the object's "name" property, through its accessor as a script
// assignment would.
ZEB_JS_RESULT ZebJSSetNameProperty(JSContext* cx, JS::HandleObject object, const QZString& name);
