#pragma once
// The refusal of properties that a script adds to a bound element object by plain assignment (a
// misspelt "img.hoffset = 5" would otherwise pass unnoticed). Only a property of exactly the
// attributes a plain assignment gives (an enumerable, writable, configurable data property) is
// refused; what the host or Object.defineProperty adds otherwise is let through, and so are
// symbol-keyed properties. A refused property is taken off the object again by the engine.
// Thread: the user-interface thread.
#include <jsapi.h>

#include "core/QZString.h"

// "'<name>' is not a/an <label> object attribute (check spelling and case)" ("an" before a label
// that begins with a vowel of either case).
QZString ZebJSUnknownAttributeMessage(const QZString& name, const char* label);

// Reports the message as a script error and returns false when the property id on the object is one
// a plain assignment added; true otherwise.
bool ZebJSCheckUnknownAttribute(JSContext* cx, JS::HandleObject object, JS::HandleId id, const char* label);
// The same test; a refusal logs "'<name>' is not a <label> object attribute" as an error line and
// returns false with no exception, which ends the running script.
bool ZebJSLogUnknownAttribute(JSContext* cx, JS::HandleObject object, JS::HandleId id, const char* label);
