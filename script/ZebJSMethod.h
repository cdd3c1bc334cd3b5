#pragma once
// The frame of every method of an element class: the barrier of the native boundary, the call's
// arguments, and the element bound to `this`. A method called on anything else (another object, an
// object whose element is gone) does nothing and gives undefined. The body follows the return
// convention and sets the result itself.
// Thread: the user-interface thread.
#include <js/CallArgs.h>
#include <jsapi.h>

#include "script/ZebJSNative.h"

template <class Class, class Body>
ZEB_JS_RESULT ZebJSMethod(JSContext* cx, unsigned argc, JS::Value* vp, const char* where, Body&& body) {
    return ZebJSNativeCall(cx, where, [&]() -> bool {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        typename Class::Native* native = Class::NativeOf(args.thisv());
        if (native == nullptr) {
            args.rval().setUndefined();
            return true;
        }
        JS::RootedObject self(cx, &args.thisv().toObject());
        return body(args, self, *native);
    });
}
