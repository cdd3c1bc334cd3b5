#pragma once
// A hue-saturation-lightness triple as widget files and scripts write it: "120, 50, 25" or the
// style string "h: 120; s: 50; l: 25". No range is imposed here.
#include "core/QZString.h"

struct QZHSL {
    int hue = 0;
    int saturation = 0;
    int lightness = 0;

    // All fields start at 0. A style string names "hue" or "h", "saturation" or "s", "lightness" or
    // "l" (exactly, case included; any other name zeroes all three and fails). Any other text must
    // hold three numbers "%g,%g,%g", each truncated toward zero.
    bool Parse(const QZString& text);

    // "%d, %d, %d" of hue, saturation and lightness.
    QZString ToString() const;

    bool operator==(const QZHSL&) const = default;
};
