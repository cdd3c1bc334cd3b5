/*
 * Builds the two global holders, preferences and preferenceGroups, and puts one script item on
 * them per preference or group. At set-up each holder is defined on the global and registered with
 * the context, and the item classes are initialised; this has to come before the first item is
 * created, because CreateItem gets the holder back from the context. Creating an item then runs in
 * a fixed order: make, define on the holder, bind to the record, fill with values. Single values
 * are assigned as a script would assign them, while the four lists are copied into arrays.
 */
#include "script/ZebJSPreferences.h"

#include <js/PropertyAndElement.h>

#include <vector>

#include "core/ZebLog.h"
#include "core/ZebPreference.h"
#include "core/ZebPreferenceGroup.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSErrorReporter.h"
#include "script/ZebJSHost.h"
#include "script/ZebJSPreferenceGroupItem.h"
#include "script/ZebJSPreferenceItem.h"

namespace {

// JSPROP_PERMANENT is absent, so these properties stay configurable: scripts cannot assign over
// them, but a later definition under the same name replaces the earlier one.
constexpr unsigned kFixedName = JSPROP_ENUMERATE | JSPROP_READONLY;

// The two holders are plain objects of classes of their own; the context keeps each in its table of
// per-class objects, so they live as long as the context whatever scripts do to the global names.
constexpr JSClass kPreferencesClass = {"preferences", 0, nullptr, nullptr, nullptr, nullptr};
constexpr JSClass kPreferenceGroupsClass = {"preferenceGroups", 0, nullptr, nullptr, nullptr, nullptr};

// Defines the holder under its class name and registers it under the same JSClass. CreateItem asks
// the context for it by that class and does not read the global property, which a script may have
// deleted.
ZEB_JS_RESULT DefineHolder(JSContext* cx, JS::HandleObject global, const JSClass* clasp) {
    JS::RootedObject holder(cx, JS_NewObject(cx, clasp));
    ZebJSContext* host = ZebJSContext::From(cx);
    return holder != nullptr && host != nullptr &&
           JS_DefineProperty(cx, global, clasp->name, holder, kFixedName) &&
           host->RegisterPrototype(cx, clasp, holder);
}

using Texts = std::vector<QZString>;

// Copies one list of the record by calling get(0) to get(count - 1); a count of 3 reads indexes 0,
// 1 and 2. The count and the getter must belong to the same list. The count must not be negative,
// since the cast would make it enormous.
Texts ListOf(int count, QZString (ZebPreference::*get)(int) const, const ZebPreference& preference) {
    Texts texts;
    texts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) texts.push_back((preference.*get)(i));
    return texts;
}

ZEB_JS_RESULT Assign(JSContext* cx, JS::HandleObject object, const char* property, JS::HandleValue value) {
    return JS_SetProperty(cx, object, property, value);
}

// The value is rooted because making the string allocates, which can start a collection. If the
// conversion fails, the property is left unassigned.
ZEB_JS_RESULT AssignText(JSContext* cx, JS::HandleObject object, const char* property, const QZString& text) {
    JS::RootedValue value(cx);
    return ZebJSStringValue(cx, text, &value) && Assign(cx, object, property, value);
}

ZEB_JS_RESULT AssignInt(JSContext* cx, JS::HandleObject object, const char* property, int number) {
    JS::RootedValue value(cx, JS::Int32Value(number));
    return Assign(cx, object, property, value);
}

// The record's values go through the item's own setters, so the item's stored values match them.
ZEB_JS_RESULT AssignPreference(JSContext* cx, JS::HandleObject item, const ZebPreference& preference) {
    // Each text is fetched once, before anything is assigned, because it goes out under two names.
    // Both names carry the same property id in the item's table, so they must be given the same
    // text.
    const QZString style = preference.GetStyleName();
    const QZString kind = preference.GetKindName();
    // The chain stops at the first assignment that fails, and those before it stay. The flags go
    // in as 1 or 0.
    return AssignInt(cx, item, "maxLength", preference.GetMaxLength()) &&
           AssignInt(cx, item, "minLength", preference.GetMinLength()) &&
           AssignInt(cx, item, "hidden", preference.GetHidden() ? 1 : 0) &&
           AssignText(cx, item, "title", preference.GetTitle()) &&
           AssignText(cx, item, "type", preference.GetTypeName()) &&
           AssignText(cx, item, "value", preference.GetValue()) &&
           AssignText(cx, item, "defaultValue", preference.GetDefaultValue()) &&
           AssignText(cx, item, "validator", preference.GetValidator()) &&
           AssignText(cx, item, "validationMesg", preference.GetValidationMesg()) &&
           AssignInt(cx, item, "multiple", preference.GetMultiple() ? 1 : 0) &&
           AssignText(cx, item, "style", style) && AssignText(cx, item, "selectorStyle", style) &&
           AssignText(cx, item, "directory", preference.GetDirectory()) &&
           AssignText(cx, item, "kind", kind) && AssignText(cx, item, "selectorKind", kind) &&
           AssignInt(cx, item, "ticks", preference.GetTicks());
}

// The lists as arrays of the item's own; nothing written to them reaches the record.
ZEB_JS_RESULT DefineLists(JSContext* cx, JS::HandleObject item, const ZebPreference& preference) {
    // All four lists are copied out of the record before the first array is made. An empty list
    // still gets its property.
    const struct {
        const char* property;
        Texts texts;
    } lists[] = {
        {"option", ListOf(preference.GetOptionCount(), &ZebPreference::GetOption, preference)},
        {"optionValue", ListOf(preference.GetOptionValueCount(), &ZebPreference::GetOptionValue, preference)},
        {"extension", ListOf(preference.GetExtensionCount(), &ZebPreference::GetExtension, preference)},
        {"tickLabel", ListOf(preference.GetTickLabelCount(), &ZebPreference::GetTickLabel, preference)},
    };
    for (const auto& list : lists) {
        JS::RootedValue array(cx);
        // Defining puts the array on the item as a property of its own, whereas the JS_SetProperty
        // in Assign can run a setter.
        if (!ZebJSNewStringArray(cx, list.texts, &array) ||
            !JS_DefineProperty(cx, item, list.property, array, JSPROP_ENUMERATE)) {
            return false;
        }
    }
    return true;
}

// Makes the item, defines it on the holder under the name and binds it; then fill() gives it its
// values. A failure is logged; what was defined stays.
template <class Item, class Fill>
int CreateItem(const JSClass* holderClass, const char* name, typename Item::Native* record, Fill&& fill) {
    ZebJSContext* host = ZebJSGetContext();
    // Checked before fill can run, so the callbacks below may dereference their record without a
    // test of their own.
    if (host == nullptr || record == nullptr) return 1;
    JSContext* cx = host->GetContext();
    const bool ok = ZebJSNativeCall(cx, "create object", [&]() -> bool {
        // All three are rooted because the steps that follow allocate, and a collection could
        // otherwise free or move them.
        JS::RootedObject holder(cx, host->GetPrototype(holderClass));
        JS::RootedObject item(cx, Item::NewObject(cx));
        JS::RootedId id(cx);
        if (holder == nullptr || item == nullptr ||
            !ZebJSTextToId(cx, QZString(name != nullptr ? name : ""), &id)) {
            return false;
        }
        // Binding has to precede fill: the values are assigned through the item's properties, and
        // an unbound item has no record behind them. If fill fails, the item is already defined
        // and bound, yet the result is 1.
        return JS_DefinePropertyById(cx, holder, id, item, kFixedName) && Item::Bind(cx, item, record) &&
               fill(cx, item);
    });
    if (ok) return 0;
    // The general line is for a failure that left no exception to report; otherwise the
    // exception's own report gives the reason.
    if (!ZebJSReportPendingException(cx)) ZebLogError("%s: the script object could not be made", name);
    return 1;
}

}  // namespace

bool ZebJSDefinePreferenceObjects(JSContext* cx, JS::HandleObject global) {
    // Five definitions run in turn, and the first failure ends the set-up with false.
    return DefineHolder(cx, global, &kPreferencesClass) &&
           DefineHolder(cx, global, &kPreferenceGroupsClass) && ZebJSPreferenceItem::Init(cx, global) &&
           ZebJSPreferenceGroupItem::Init(cx, global) && ZebJSFormField::Init(cx, global);
}

int ZebJSCreatePreferenceObject(const char* name, ZebPreference* preference) {
    return CreateItem<ZebJSPreferenceItem>(
        &kPreferencesClass, name, preference, [preference](JSContext* cx, JS::HandleObject item) {
            // The single values come first, so a failure in the lists leaves an item whose title,
            // value and other plain properties are already set.
            return AssignPreference(cx, item, *preference) && DefineLists(cx, item, *preference);
        });
}

int ZebJSCreatePreferenceGroupObject(const char* name, ZebPreferenceGroup* group) {
    // Takes the same path as a preference, with another holder and item class and no lists to
    // define.
    return CreateItem<ZebJSPreferenceGroupItem>(&kPreferenceGroupsClass, name, group,
                                                [group](JSContext* cx, JS::HandleObject item) {
                                                    return AssignText(cx, item, "title", group->GetTitle()) &&
                                                           AssignText(cx, item, "icon", group->GetIcon()) &&
                                                           AssignInt(cx, item, "order", group->GetOrder());
                                                });
}
