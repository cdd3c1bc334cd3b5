/*
 * Defines the global system object, which scripts can enumerate but neither replace nor delete,
 * and hangs the event object on it once it exists.
 */
#include "script/ZebJSSystemObject.h"

#include <js/PropertyAndElement.h>

#include "script/ZebJSEvent.h"

namespace {

constexpr JSClass kSystemClass = {"system", 0, nullptr, nullptr, nullptr, nullptr};

}  // namespace

bool ZebJSDefineSystemObject(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject system(cx, JS_DefineObject(cx, global, "system", &kSystemClass,
                                                JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT));
    return system != nullptr && ZebJSDefineEventObject(cx, system);
}
