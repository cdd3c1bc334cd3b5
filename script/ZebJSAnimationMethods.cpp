/*
 * Implements the script calls that fade, slide and move elements. Each method checks the argument
 * count, converts its arguments, redraws, and only then runs the animation, so a failed conversion
 * returns false before anything has moved. Slides and moves go through a function pointer from the
 * caller, which lets one body serve several element kinds. Fades and moves afterwards write the
 * end state back to the element or its script object.
 */
#include "script/ZebJSAnimationMethods.h"

#include <js/PropertyAndElement.h>

#include <algorithm>
#include <cmath>

#include "core/ZebObject.h"
#include "script/ZebElementForwarders.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSHost.h"

namespace {

constexpr int kDefaultTenths = 10;
constexpr int kMinTenths = 1;
constexpr int kMaxTenths = 100;

struct SlideWord {
    const char* word;
    int bit;
};
// Words are looked for anywhere in the direction text and their bits combined: "up left" gives 0x1
// | 0x4 = 0x5, and a text with none of them gives 0.
constexpr SlideWord kSlideWords[] = {
    {"up", 0x1}, {"down", 0x2}, {"left", 0x4}, {"right", 0x10}, {"reset", 0x20},
};

bool Duration(JSContext* cx, const JS::CallArgs& args, int& tenths) {
    tenths = kDefaultTenths;
    // A fourth argument also leaves the default in place. With exactly three, 0 becomes 1 and 250
    // becomes 100.
    if (args.length() != 3) return true;
    int value = 0;
    if (!ZebJSValueToInt(cx, args[2], value)) return false;
    tenths = std::clamp(value, kMinTenths, kMaxTenths);
    return true;
}

// A number held to a range (NaN, for which the conversion gives 0, stays 0).
double Clamped(JSContext* cx, JS::HandleValue value, double low, double high) {
    return std::clamp(ZebJSValueToNumber(cx, value), low, high);
}

bool ReturnZero(const JS::CallArgs& args) {
    args.rval().setInt32(0);
    return true;
}

// Returns true, so the script carries on with a null result instead of an exception.
bool ReturnNull(const JS::CallArgs& args) {
    args.rval().setNull();
    return true;
}

}  // namespace

bool ZebJSFadeMethod(JSContext* cx, const JS::CallArgs& args, ZebObject& element) {
    if (args.length() < 2) return ReturnNull(args);
    int tenths = 0;
    if (!Duration(cx, args, tenths)) return false;
    const double from = Clamped(cx, args[0], 0.0, 255.0) / 255.0;
    const double to = Clamped(cx, args[1], 0.0, 255.0) / 255.0;
    ZebJSCollectAndRedraw(cx);
    ZebFadeElement(element, from, to, tenths);
    // The same truncation as in ZebFadeElement, so the stored opacity matches the one the fade
    // ended on.
    element.SetOpacity(static_cast<int>(to * 255.0));
    return ReturnZero(args);
}

bool ZebJSSlideMethod(JSContext* cx, const JS::CallArgs& args, ZebObject& element, unsigned minArgs,
                      ZebJSSlideForwarder slide) {
    // The separate test for no arguments protects the read of args[0] when minArgs is 0.
    if (args.length() < minArgs || args.length() == 0) return ReturnNull(args);
    int tenths = 0;
    if (!Duration(cx, args, tenths)) return false;
    QZString direction;
    if (!ZebJSValueToText(cx, args[0], direction)) return false;
    int directions = 0;
    for (const SlideWord& row : kSlideWords) {
        if (direction.Find(QZString(row.word)) >= 0) directions |= row.bit;
    }
    // args.get gives undefined for a missing percent, where args[1] would read past the arguments.
    // Fractions are dropped: 33.9 gives 33.
    const int percent = static_cast<int>(Clamped(cx, args.get(1), 0.0, 100.0));
    ZebJSCollectAndRedraw(cx);
    slide(element, directions, percent, tenths);
    return ReturnZero(args);
}

bool ZebJSMoveToMethod(JSContext* cx, const JS::CallArgs& args, JS::HandleObject object, ZebObject& element,
                       ZebJSMoveForwarder move) {
    if (args.length() < 2) return ReturnNull(args);
    int tenths = 0;
    if (!Duration(cx, args, tenths)) return false;
    const double x = ZebJSValueToNumber(cx, args[0]);
    const double y = ZebJSValueToNumber(cx, args[1]);
    ZebJSCollectAndRedraw(cx);
    move(element, x, y, tenths);
    // Through the accessors, as the script's own assignment would: the element's offsets follow.
    const ZebJSAtoms& atoms = ZebJSContext::From(cx)->Atoms();
    // Rooted because the property calls can run script and collect.
    JS::RootedValue h(cx, JS::NumberValue(std::trunc(x)));
    JS::RootedValue v(cx, JS::NumberValue(std::trunc(y)));
    // A failed hOffset assignment skips vOffset and returns false, although the move has already
    // been shown.
    if (!JS_SetPropertyById(cx, object, atoms.hOffset(), h) ||
        !JS_SetPropertyById(cx, object, atoms.vOffset(), v))
        return false;
    return ReturnZero(args);
}
