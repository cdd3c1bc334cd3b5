#pragma once
// The value conversions that every native shares. Text leaves the engine as UTF-8 through the
// engine's own encoder, which turns a lone surrogate into U+FFFD, so no script string can make a
// QZString throw; text enters as UTF-8 or UTF-16 copies.
// Functions marked ZEB_JS_RESULT leave an exception pending when they return false. The array and
// number readers keep their callers' simple contract (a default on failure); an exception that a
// script raised inside them (a throwing getter, toString or valueOf) is reported to the log and
// cleared, never dropped silently.
// Thread: the user-interface thread.
#include <jsapi.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/QZString.h"
#include "script/ZebJSNative.h"

// A new engine string copied from the text; null with an exception pending.
JSString* ZebJSNewString(JSContext* cx, const QZString& text);
// A null or empty text gives the empty string; otherwise the text as an engine string.
ZEB_JS_RESULT ZebJSStringValueFromText(JSContext* cx, const char* utf8, JS::MutableHandleValue value);
ZEB_JS_RESULT ZebJSStringValue(JSContext* cx, const QZString& text, JS::MutableHandleValue value);

// The engine string as text.
ZEB_JS_RESULT ZebJSStringToText(JSContext* cx, JS::HandleString string, QZString& text);
// The value's string form (its toString, which may run script) as text.
ZEB_JS_RESULT ZebJSValueToText(JSContext* cx, JS::HandleValue value, QZString& text);
// The property key of that name.
ZEB_JS_RESULT ZebJSTextToId(JSContext* cx, const QZString& name, JS::MutableHandleId id);
// UTF-16 units as text; a lone surrogate becomes U+FFFD.
QZString ZebJSUtf16ToText(const char16_t* units, std::size_t count);

// The engine's number conversion; a failed conversion and NaN both give 0, infinities pass.
double ZebJSValueToNumber(JSContext* cx, JS::HandleValue value);
// The integer form of a number: whole numbers round half up, as the engine the widgets were written
// for did; NaN, infinities and values outside 32 bits take the engine's ToInt32 (NaN gives 0).
ZEB_JS_RESULT ZebJSValueToInt(JSContext* cx, JS::HandleValue value, int& result);

// The largest magnitude of the positions, sizes and counts scripts give elements: every sum or
// product of a few of them that drawing computes stays inside 32 bits.
inline constexpr int kZebJSMaxMagnitude = 1 << 24;
// The integer form (whole numbers round half up), held to -kZebJSMaxMagnitude..kZebJSMaxMagnitude;
// NaN gives 0, a value beyond the range (infinities too) the range's end on its side.
ZEB_JS_RESULT ZebJSValueToBoundedInt(JSContext* cx, JS::HandleValue value, int& result);

// For an object, its class name ("Window", "Array"); otherwise the engine's type name ("number",
// "string", "object" for null).
QZString ZebJSTypeName(JSContext* cx, JS::HandleValue value);

// The element's string form. Clears the output first; false when the element cannot be read, is
// undefined, or has no string form.
bool ZebJSGetArrayElementText(JSContext* cx, JS::HandleObject array, uint32_t index, QZString& text);
// The same, the empty text on failure.
void ZebJSArrayElementText(QZString& text, JSContext* cx, JS::HandleObject array, uint32_t index);
ZEB_JS_RESULT ZebJSSetArrayElementText(JSContext* cx, JS::HandleObject array, uint32_t index,
                                       const QZString& text);
// A new array of the texts in order; the output holds the array as soon as it exists.
ZEB_JS_RESULT ZebJSNewStringArray(JSContext* cx, const std::vector<QZString>& texts,
                                  JS::MutableHandleValue value);

// Gives the process's global object a property of that name holding the text: a property the global
// already has (a script's var, function or plain assignment) is assigned, others are defined. Global
// let and const bindings are no properties of the global and so are shadowed, not set. 0 on success,
// 1 on failure (no context, or the string or property could not be made; reported to the log).
int ZebJSSetGlobalString(const char* name, const QZString& value);
