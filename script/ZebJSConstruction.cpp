#include "script/ZebJSConstruction.h"

#include <js/PropertyAndElement.h>

#include "script/ZebJSContext.h"
#include "script/ZebJSConversions.h"

bool ZebJSSetNameProperty(JSContext* cx, JS::HandleObject object, const QZString& name) {
    JS::RootedValue value(cx);
    return ZebJSStringValue(cx, name, &value) &&
           JS_SetPropertyById(cx, object, ZebJSContext::From(cx)->Atoms().name(), value);
}
