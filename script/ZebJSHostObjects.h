#pragma once
// The host objects and classes of the global object, made in a fixed order when the context is
// created (scripts and the debug console see them in that order).
#include <jsapi.h>

#include "script/ZebJSNative.h"

ZEB_JS_RESULT ZebJSDefineHostObjects(JSContext* cx, JS::HandleObject global);
