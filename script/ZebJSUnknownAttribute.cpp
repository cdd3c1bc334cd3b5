/*
 * Decides whether a property newly found on an element object came from a plain assignment, and
 * refuses it if so. Examine makes the decision for both entry points, which differ only in how
 * they tell of a refusal: one raises a script error, the other writes a log line.
 */
#include "script/ZebJSUnknownAttribute.h"

#include <js/PropertyAndElement.h>
#include <js/PropertyDescriptor.h>

#include <cctype>

#include "core/ZebLog.h"
#include "script/ZebJSConversions.h"

namespace {

// kFailed is kept apart from kRefuse because the engine's own error then stands and no message is
// added.
enum class Verdict { kAccept, kRefuse, kFailed };

// Whether the property is one a plain assignment made; its name when it is.
Verdict Examine(JSContext* cx, JS::HandleObject object, JS::HandleId id, QZString& name) {
    if (id.isSymbol()) return Verdict::kAccept;
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> descriptor(cx);
    if (!JS_GetOwnPropertyDescriptorById(cx, object, id, &descriptor)) return Verdict::kFailed;
    // The object has no own property of this key, so there is nothing to refuse.
    if (descriptor.isNothing()) return Verdict::kAccept;
    const JS::PropertyDescriptor& d = *descriptor;
    if (!d.isDataDescriptor() || !d.enumerable() || !d.writable() || !d.configurable())
        return Verdict::kAccept;
    JS::RootedValue idValue(cx);
    // Only a refusal needs the name. An index key such as 5 becomes the text "5".
    if (!JS_IdToValue(cx, id, &idValue) || !ZebJSValueToText(cx, idValue, name)) return Verdict::kFailed;
    return Verdict::kRefuse;
}

}  // namespace

QZString ZebJSUnknownAttributeMessage(const QZString& name, const char* label) {
    // The cast keeps tolower within its defined range. "TextArea" gives 't' and so "a", as does an
    // empty label.
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(label[0])));
    const bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
    return QZString::Format("'%s' is not %s %s object attribute (check spelling and case)", name.c_str(),
                            vowel ? "an" : "a", label);
}

bool ZebJSCheckUnknownAttribute(JSContext* cx, JS::HandleObject object, JS::HandleId id, const char* label) {
    QZString name;
    switch (Examine(cx, object, id, name)) {
        case Verdict::kAccept:
            return true;
        case Verdict::kFailed:
            return false;
        case Verdict::kRefuse:
            break;
    }
    JS_ReportErrorUTF8(cx, "%s", ZebJSUnknownAttributeMessage(name, label).c_str());
    return false;
}

bool ZebJSLogUnknownAttribute(JSContext* cx, JS::HandleObject object, JS::HandleId id, const char* label) {
    QZString name;
    switch (Examine(cx, object, id, name)) {
        case Verdict::kAccept:
            return true;
        case Verdict::kFailed:
            return false;
        case Verdict::kRefuse:
            break;
    }
    ZebLogError("'%s' is not a %s object attribute\n", name.c_str(), label);
    return false;
}
