#pragma once
// The preference objects of the global object: "preferences", whose properties are the widget's
// preferences by name, and "preferenceGroups", whose properties are its preference groups, with the
// classes of their items and the FormField class; and the two functions by which the widget loader
// gives each preference and group its item.
// Thread: the user-interface thread.
#include <jsapi.h>

#include "script/ZebJSNative.h"

class ZebPreference;
class ZebPreferenceGroup;

// Defines preferences and preferenceGroups (enumerable and read-only) and the item and FormField
// classes, at the context's set-up.
ZEB_JS_RESULT ZebJSDefinePreferenceObjects(JSContext* cx, JS::HandleObject global);

// Defines the preference's item on the preferences object under the name (enumerable, read-only),
// binds it, assigns the record's values through the item's own properties and defines its four
// list arrays. 0 when the item was made; 1 without a context or when it could not be made (the
// reason is logged); a failure while making the arrays keeps what was defined until then.
int ZebJSCreatePreferenceObject(const char* name, ZebPreference* preference);
// The same for a group on the preferenceGroups object: title, icon and order assigned.
int ZebJSCreatePreferenceGroupObject(const char* name, ZebPreferenceGroup* group);
