#pragma once
// The global object "system" (class "system"), under which the information objects of the
// computer hang; for now it carries the current event (system.event), defined when the context is
// made.
// Thread: the user-interface thread.
#include <jsapi.h>

#include "script/ZebJSNative.h"

ZEB_JS_RESULT ZebJSDefineSystemObject(JSContext* cx, JS::HandleObject global);
