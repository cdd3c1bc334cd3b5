/*
 * Supplies two steps of element construction: the argument check that precedes creation and the
 * naming that follows binding.
 */
#include "script/ZebJSConstruction.h"

#include <js/PropertyAndElement.h>

#include "script/ZebJSContext.h"
#include "script/ZebJSConversions.h"

bool ZebJSSetNameProperty(JSContext* cx, JS::HandleObject object, const QZString& name) {
    JS::RootedValue value(cx);
    // A failed conversion stops here, before the accessor can run.
    return ZebJSStringValue(cx, name, &value) &&
           JS_SetPropertyById(cx, object, ZebJSContext::From(cx)->Atoms().name(), value);
}

bool ZebJSCheckWindowArgument(JSContext* cx, const JS::CallArgs& args, const char* constructor) {
    // Leaving the argument out passes, but an explicit null or undefined is refused.
    if (args.length() == 0 || ZebJSWindow::IsInstance(args[0])) return true;
    const QZString type = ZebJSTypeName(cx, args[0]);
    JS_ReportErrorUTF8(cx, "%s: Invalid parameter type (%s instead of Window)", constructor, type.c_str());
    return false;
}
