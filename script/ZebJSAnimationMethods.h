#pragma once
// The methods that animate an element from script - fade, slide and moveTo of images and texts, and
// moveTo of windows - share their argument rules: fewer arguments than needed return null and do
// nothing; the duration (tenths of a second) is the third argument as an integer held to 1..100 when
// exactly three arguments were given, and 10 otherwise. Each first collects and redraws, so what the
// script changed so far is on screen when the animation starts, then runs the animation to its end
// and returns 0.
// Thread: the user-interface thread.
#include <js/CallArgs.h>
#include <jsapi.h>

#include "script/ZebJSNative.h"

class ZebObject;

// The slides of the two kinds of view: the element, direction bits, percent and tenths.
using ZebJSSlideForwarder = void (*)(ZebObject& element, int directions, int percent, int tenths);
// A move of the element (a view or a window) to the point over tenths.
using ZebJSMoveForwarder = void (*)(ZebObject& element, double x, double y, int tenths);

// fade(from, to[, duration]): from and to are opacities 0 to 255; afterwards the element's opacity
// is the target's.
ZEB_JS_RESULT ZebJSFadeMethod(JSContext* cx, const JS::CallArgs& args, ZebObject& element);
// slide(direction, percent[, duration]) with at least minArgs arguments (a missing percent is 0):
// the direction text sets its bits by the words it contains ("up", "down", "left", "right",
// "reset"); the percent is held to 0..100.
ZEB_JS_RESULT ZebJSSlideMethod(JSContext* cx, const JS::CallArgs& args, ZebObject& element, unsigned minArgs,
                               ZebJSSlideForwarder slide);
// moveTo(hOffset, vOffset[, duration]): afterwards the whole parts of the offsets are assigned to the
// object's hOffset and vOffset, through their accessors.
ZEB_JS_RESULT ZebJSMoveToMethod(JSContext* cx, const JS::CallArgs& args, JS::HandleObject object,
                                ZebObject& element, ZebJSMoveForwarder move);
