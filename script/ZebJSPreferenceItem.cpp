/*
 * Moves preference properties between scripts and the native preference, and supplies the
 * constructor and a method for form fields. Set converts the assigned value to text, an integer or
 * a flag, depending on the property, and stores it only when the conversion succeeded. Type, style
 * and kind cross the boundary as names in both directions.
 */
#include "script/ZebJSPreferenceItem.h"

namespace {

// The integer form of an assigned value as a flag: non-zero is true.
ZEB_JS_RESULT ToFlag(ZebJSPropertyAccess& access, bool& flag) {
    // The output is written only on success, so a failed conversion leaves the caller's flag as it
    // was. Both 2 and -1 give true.
    int number = 0;
    if (!access.ToInt(number)) return false;
    flag = number != 0;
    return true;
}

}  // namespace

bool ZebJSPreferenceItemSpec::Get(ZebJSPropertyAccess& access, Native& preference, int id) {
    switch (id) {
        case kZebJSPrefTitle:
            return access.ReturnText(preference.GetTitle());
        case kZebJSPrefType:
            return access.ReturnText(preference.GetTypeName());
        case kZebJSPrefValue:
            return access.ReturnText(preference.GetValue());
        case kZebJSPrefDefaultValue:
            return access.ReturnText(preference.GetDefaultValue());
        case kZebJSPrefMinLength:
            return access.ReturnInt(preference.GetMinLength());
        case kZebJSPrefMaxLength:
            return access.ReturnInt(preference.GetMaxLength());
        case kZebJSPrefValidator:
            return access.ReturnText(preference.GetValidator());
        case kZebJSPrefValidationMesg:
            return access.ReturnText(preference.GetValidationMesg());
        // Hidden, notSaved and secure read as the numbers 0 or 1, while multiple reads as a
        // boolean. A script using strict comparison sees the difference, so changing either form
        // can break it.
        case kZebJSPrefHidden:
            return access.ReturnInt(preference.GetHidden() ? 1 : 0);
        case kZebJSPrefNotSaved:
            return access.ReturnInt(preference.GetNotSaved() ? 1 : 0);
        case kZebJSPrefMultiple:
            return access.ReturnBool(preference.GetMultiple());
        case kZebJSPrefStyle:
            return access.ReturnText(preference.GetStyleName());
        case kZebJSPrefDirectory:
            return access.ReturnText(preference.GetDirectory());
        case kZebJSPrefKind:
            return access.ReturnText(preference.GetKindName());
        case kZebJSPrefTicks:
            return access.ReturnInt(preference.GetTicks());
        case kZebJSPrefSecure:
            return access.ReturnInt(preference.GetSecure() ? 1 : 0);
        default:
            // The lists read as the arrays made at creation, or what was assigned since.
            return access.NotHandled();
    }
}

bool ZebJSPreferenceItemSpec::Set(ZebJSPropertyAccess& access, Native& preference, int id) {
    // Declared ahead of the switch because C++ does not let a case label jump past an initialised
    // variable in the same scope.
    QZString text;
    int number = 0;
    bool flag = false;
    switch (id) {
        case kZebJSPrefTitle:
            if (!access.ToText(text)) return false;
            preference.SetTitle(text);
            return true;
        case kZebJSPrefType:
            if (!access.ToText(text)) return false;
            preference.SetTypeByName(text);
            return true;
        // The value is handed over as text whatever the preference's type: assigning the number 5
        // passes on "5", and the getter returns a string.
        case kZebJSPrefValue:
            if (!access.ToText(text)) return false;
            preference.SetValue(text);
            return true;
        case kZebJSPrefDefaultValue:
            if (!access.ToText(text)) return false;
            preference.SetDefaultValue(text);
            return true;
        case kZebJSPrefMinLength:
            if (!access.ToInt(number)) return false;
            preference.SetMinLength(number);
            return true;
        case kZebJSPrefMaxLength:
            if (!access.ToInt(number)) return false;
            preference.SetMaxLength(number);
            return true;
        case kZebJSPrefValidator:
            if (!access.ToText(text)) return false;
            preference.SetValidator(text);
            return true;
        case kZebJSPrefValidationMesg:
            if (!access.ToText(text)) return false;
            preference.SetValidationMesg(text);
            return true;
        case kZebJSPrefHidden:
            if (!ToFlag(access, flag)) return false;
            preference.SetHidden(flag);
            return true;
        case kZebJSPrefNotSaved:
            if (!ToFlag(access, flag)) return false;
            preference.SetNotSaved(flag);
            return true;
        // Accepts an integer form like the other flags, although it reads back as a boolean:
        // assign 1, read true.
        case kZebJSPrefMultiple:
            if (!ToFlag(access, flag)) return false;
            preference.SetMultiple(flag);
            return true;
        case kZebJSPrefStyle:
            if (!access.ToText(text)) return false;
            preference.SetStyleByName(text);
            return true;
        case kZebJSPrefDirectory:
            if (!access.ToText(text)) return false;
            preference.SetDirectory(text);
            return true;
        case kZebJSPrefKind:
            if (!access.ToText(text)) return false;
            preference.SetKindByName(text);
            return true;
        case kZebJSPrefTicks:
            if (!access.ToInt(number)) return false;
            preference.SetTicks(number);
            return true;
        case kZebJSPrefSecure:
            if (!ToFlag(access, flag)) return false;
            preference.SetSecure(flag);
            return true;
        // True lets the assignment finish normally; false would claim a pending exception when
        // none was raised.
        default:
            return true;  // the lists: nothing reaches the preference
    }
}

// Works with and without new. A constructing call passes its arguments on, since they carry the
// new.target of the call; a plain call has none and gets an ordinary instance. No native
// preference is bound to the object here.
bool ZebJSFormFieldConstruct(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return ZebJSNativeCall(cx, "FormField", [&]() -> bool {
        JSObject* object = args.isConstructing() ? ZebJSFormField::NewObjectForConstructor(cx, args)
                                                 : ZebJSFormField::NewObject(cx);
        if (object == nullptr) return false;
        // The object pointer is not rooted, so nothing that could trigger a collection may be
        // placed between its creation and this store into the return slot.
        args.rval().setObject(*object);
        return true;
    });
}

// Only the return slot is written, which neither throws nor raises a script error, so this runs
// without the ZebJSNativeCall barrier. A body that converts arguments or allocates would need that
// barrier.
bool ZebJSFormFieldSetOptions(JSContext* /*cx*/, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}
