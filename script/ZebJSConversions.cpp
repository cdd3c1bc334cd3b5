/*
 * Converts between engine values and the program's texts and integers, and sets global string
 * variables on top of those conversions. Text going in passes through one string maker, which the
 * value, property-key and array writers build on; text coming out is first given its string form
 * by the engine and then encoded. The converters that return false leave the exception for their
 * caller, while the plain number reader, the array element reader and the global setter finish it
 * here by reporting and clearing. Strings, arrays and keys are held in rooted handles between
 * steps, because nearly every engine call may allocate and so collect.
 */
#include "script/ZebJSConversions.h"

#include <js/Array.h>
#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <js/Utility.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/ZebLog.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSErrorReporter.h"
#include "script/ZebJSHost.h"

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Reports and clears an exception that a script raised where the caller wants a plain default.
void ReportAndClear(JSContext* cx) {
    // An engine call can also fail with nothing pending, as when the interrupt callback ends the
    // script; there is then nothing to report.
    if (JS_IsExceptionPending(cx)) ZebJSReportPendingException(cx);
}

}  // namespace

JSString* ZebJSNewString(JSContext* cx, const QZString& text) {
    if (text.IsEmpty()) return JS_GetEmptyString(cx);
    // The view only borrows the text's bytes, and its length counts bytes, not characters; the
    // engine copies them.
    JS::UTF8Chars chars(text.c_str(), static_cast<size_t>(text.GetByteLength()));
    return JS_NewStringCopyUTF8N(cx, chars);
}

bool ZebJSStringValueFromText(JSContext* cx, const char* utf8, JS::MutableHandleValue value) {
    if (utf8 == nullptr || *utf8 == '\0') {
        value.setString(JS_GetEmptyString(cx));
        return true;
    }
    return ZebJSStringValue(cx, QZString(utf8), value);
}

bool ZebJSStringValue(JSContext* cx, const QZString& text, JS::MutableHandleValue value) {
    JSString* string = ZebJSNewString(cx, text);
    if (string == nullptr) return false;
    value.setString(string);
    return true;
}

bool ZebJSStringToText(JSContext* cx, JS::HandleString string, QZString& text) {
    if (JS_GetStringLength(string) == 0) {
        text.Empty();
        return true;
    }
    JS::UniqueChars utf8 = JS_EncodeStringToUTF8(cx, string);
    if (!utf8) return false;
    text = QZString(utf8.get(), static_cast<int>(std::strlen(utf8.get())));
    return true;
}

bool ZebJSValueToText(JSContext* cx, JS::HandleValue value, QZString& text) {
    // Rooted because encoding allocates, which could otherwise collect the fresh string.
    JS::RootedString string(cx, JS::ToString(cx, value));
    return string != nullptr && ZebJSStringToText(cx, string, text);
}

bool ZebJSTextToId(JSContext* cx, const QZString& name, JS::MutableHandleId id) {
    JS::RootedString string(cx, ZebJSNewString(cx, name));
    return string != nullptr && JS_StringToId(cx, string, id);
}

QZString ZebJSUtf16ToText(const char16_t* units, std::size_t count) {
    QZString text;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // counts as lone.
        if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            text += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            // Steps over the low half, which the next round would otherwise turn into a
            // replacement character.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            text += kReplacementCharacter;
        } else {
            text += static_cast<char32_t>(unit);
        }
    }
    return text;
}

double ZebJSValueToNumber(JSContext* cx, JS::HandleValue value) {
    if (value.isNumber()) {
        const double number = value.toNumber();
        return std::isnan(number) ? 0.0 : number;
    }
    double number = 0.0;
    // Fails for a symbol or a BigInt as well as for a valueOf that throws.
    if (!JS::ToNumber(cx, value, &number)) {
        ReportAndClear(cx);
        return 0.0;
    }
    return std::isnan(number) ? 0.0 : number;
}

bool ZebJSValueToInt(JSContext* cx, JS::HandleValue value, int& result) {
    if (value.isInt32()) {
        result = value.toInt32();
        return true;
    }
    double number = 0.0;
    if (!JS::ToNumber(cx, value, &number)) return false;
    // Halves go towards positive infinity: 2.5 gives 3, -2.5 gives -2.
    const double rounded = std::floor(number + 0.5);
    // The range is checked on the rounded value, since casting a double that does not fit an int
    // is undefined. 2147483647.5 rounds to one above the maximum and so goes to ToInt32.
    if (std::isfinite(rounded) && rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max()) {
        result = static_cast<int>(rounded);
    } else {
        // Takes the unrounded number, drops its fraction and wraps modulo 2^32: 4294967297 gives
        // 1.
        result = JS::ToInt32(number);
    }
    return true;
}

bool ZebJSValueToBoundedInt(JSContext* cx, JS::HandleValue value, int& result) {
    if (value.isInt32()) {
        result = std::clamp(value.toInt32(), -kZebJSMaxMagnitude, kZebJSMaxMagnitude);
        return true;
    }
    double number = 0.0;
    if (!JS::ToNumber(cx, value, &number)) return false;
    // Held before it becomes an integer, so a huge value stays at its own end of the range.
    constexpr double kLimit = kZebJSMaxMagnitude;
    // NaN is sorted out first because clamp would pass it through to the cast. 1e10 ends at
    // 16777216 here, where ZebJSValueToInt would wrap it to 1410065408.
    const double rounded = std::isnan(number) ? 0.0 : std::clamp(std::floor(number + 0.5), -kLimit, kLimit);
    result = static_cast<int>(rounded);
    return true;
}

QZString ZebJSTypeName(JSContext* cx, JS::HandleValue value) {
    // Functions are objects too and are answered here by class name, which leaves null as the
    // value that reaches the "object" case below.
    if (value.isObject()) return QZString(JS::GetClass(&value.toObject())->name);
    switch (JS_TypeOfValue(cx, value)) {
        case JSTYPE_UNDEFINED:
            return QZString("undefined");
        case JSTYPE_OBJECT:
            return QZString("object");
        case JSTYPE_FUNCTION:
            return QZString("function");
        case JSTYPE_STRING:
            return QZString("string");
        case JSTYPE_NUMBER:
            return QZString("number");
        case JSTYPE_BOOLEAN:
            return QZString("boolean");
        case JSTYPE_SYMBOL:
            return QZString("symbol");
        case JSTYPE_BIGINT:
            return QZString("bigint");
        // The end marker of the enumeration, not a type of any value.
        case JSTYPE_LIMIT:
            break;
    }
    return QZString("undefined");
}

bool ZebJSGetArrayElementText(JSContext* cx, JS::HandleObject array, uint32_t index, QZString& text) {
    text.Empty();
    JS::RootedValue element(cx);
    if (!JS_GetElement(cx, array, index, &element)) {
        ReportAndClear(cx);
        return false;
    }
    // A hole or an index past the end also reads as undefined; null does not, and gives the text
    // "null".
    if (element.isUndefined()) return false;
    if (!ZebJSValueToText(cx, element, text)) {
        ReportAndClear(cx);
        text.Empty();
        return false;
    }
    return true;
}

void ZebJSArrayElementText(QZString& text, JSContext* cx, JS::HandleObject array, uint32_t index) {
    (void)ZebJSGetArrayElementText(cx, array, index, text);
}

bool ZebJSSetArrayElementText(JSContext* cx, JS::HandleObject array, uint32_t index, const QZString& text) {
    JS::RootedValue value(cx);
    return ZebJSStringValue(cx, text, &value) && JS_SetElement(cx, array, index, value);
}

bool ZebJSNewStringArray(JSContext* cx, const std::vector<QZString>& texts, JS::MutableHandleValue value) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, texts.size()));
    if (array == nullptr) return false;
    // Set before the filling, so after a failure the output holds an array whose later elements
    // are missing.
    value.setObject(*array);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!ZebJSSetArrayElementText(cx, array, static_cast<uint32_t>(i), texts[i])) return false;
    }
    return true;
}

int ZebJSSetGlobalString(const char* name, const QZString& value) {
    ZebJSContext* host = ZebJSGetContext();
    if (host == nullptr || name == nullptr) return 1;
    JSContext* cx = host->GetContext();
    JS::RootedObject global(cx, host->GetGlobal());
    JS::RootedId id(cx);
    JS::RootedValue string(cx);
    bool has = false;
    JS::RootedValue receiver(cx, JS::ObjectValue(*global));
    // Receives a refusal, such as a read-only property, which the engine records here without
    // raising an exception; hence the separate ok() test.
    JS::ObjectOpResult assigned;
    // A property the script declared with var cannot be redefined, only assigned; a read-only one
    // refuses the assignment, which counts as a failure.
    const bool ok =
        ZebJSTextToId(cx, QZString(name), &id) && ZebJSStringValue(cx, value, &string) &&
        JS_HasOwnPropertyById(cx, global, id, &has) &&
        (has ? JS_ForwardSetPropertyTo(cx, global, id, string, receiver, assigned) && assigned.ok()
             : JS_DefinePropertyById(cx, global, id, string, 0));
    if (ok) return 0;
    // A refused assignment leaves no exception, so it gets a log line of its own.
    if (JS_IsExceptionPending(cx)) {
        ReportAndClear(cx);
    } else {
        ZebLogError("The global variable '%s' could not be set", name);
    }
    return 1;
}
