#pragma once
// The script classes of preferences: the item class "place_holder", one object per preference of the
// widget (a property of the preferences object named after it) bound to its ZebPreference, and the
// constructible FormField, which shares the item's properties but binds nothing, so what a script
// assigns to a form field stays on the object for form() to read. Reading a bound item's property
// reads the record; writing it changes the record in memory (saving is savePreferences()'s job). The
// four list properties (option, optionValue, extension, tickLabel) are arrays defined on each item
// at creation: changing them never reaches the preference.
// The records belong to the widget runtime's preference set; the finalizer only forgets the record's
// link to its object.
// Thread: the user-interface thread.
#include "core/ZebPreference.h"
#include "script/ZebJSClass.h"

enum ZebJSPreferenceId : int {
    kZebJSPrefTitle = 100,
    kZebJSPrefType = 101,
    kZebJSPrefValue = 102,
    kZebJSPrefDefaultValue = 103,
    kZebJSPrefMinLength = 104,
    kZebJSPrefMaxLength = 105,
    kZebJSPrefValidator = 106,
    kZebJSPrefValidationMesg = 107,
    kZebJSPrefOption = 108,
    kZebJSPrefHidden = 109,
    kZebJSPrefNotSaved = 110,
    kZebJSPrefExtension = 111,
    kZebJSPrefMultiple = 112,
    kZebJSPrefStyle = 113,
    kZebJSPrefDirectory = 114,
    kZebJSPrefKind = 115,
    kZebJSPrefTicks = 116,
    kZebJSPrefTickLabel = 117,
    kZebJSPrefSecure = 118,
    kZebJSPrefOptionValue = 119,
};

struct ZebJSPreferenceItemSpec : ZebJSClassSpec {
    using Native = ZebPreference;
    static constexpr const char* kName = "place_holder";
    static constexpr ZebJSProperty kProperties[] = {
        {"title", kZebJSPrefTitle},         {"type", kZebJSPrefType},
        {"value", kZebJSPrefValue},         {"defaultValue", kZebJSPrefDefaultValue},
        {"minLength", kZebJSPrefMinLength}, {"maxLength", kZebJSPrefMaxLength},
        {"validator", kZebJSPrefValidator}, {"validationMesg", kZebJSPrefValidationMesg},
        {"option", kZebJSPrefOption},       {"hidden", kZebJSPrefHidden},
        {"notSaved", kZebJSPrefNotSaved},   {"extension", kZebJSPrefExtension},
        {"multiple", kZebJSPrefMultiple},   {"style", kZebJSPrefStyle},
        {"selectorStyle", kZebJSPrefStyle}, {"directory", kZebJSPrefDirectory},
        {"kind", kZebJSPrefKind},           {"selectorKind", kZebJSPrefKind},
        {"ticks", kZebJSPrefTicks},         {"tickLabel", kZebJSPrefTickLabel},
        {"secure", kZebJSPrefSecure},       {"optionValue", kZebJSPrefOptionValue},
    };

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& preference, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& preference, int id);
};

using ZebJSPreferenceItem = ZebJSClass<ZebJSPreferenceItemSpec>;

// new FormField(): an unbound object of the item's properties.
bool ZebJSFormFieldConstruct(JSContext* cx, unsigned argc, JS::Value* vp);
// setOptions(list): accepted and ignored.
bool ZebJSFormFieldSetOptions(JSContext* cx, unsigned argc, JS::Value* vp);

struct ZebJSFormFieldSpec : ZebJSPreferenceItemSpec {
    static constexpr const char* kName = "FormField";
    static constexpr JSFunctionSpec kFunctions[] = {JS_FN("setOptions", ZebJSFormFieldSetOptions, 1, 0),
                                                    JS_FS_END};
    static constexpr JSNative kConstructor = &ZebJSFormFieldConstruct;
};

using ZebJSFormField = ZebJSClass<ZebJSFormFieldSpec>;
