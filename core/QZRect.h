#pragma once
// A rectangle as widget files and scripts write it: "x, y, width, height" or the style string
// "x: 1; y: 2; width: 30; height: 40".
#include "core/QZString.h"

struct QZRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // All fields start at 0. A style string may name "x", "y", "width" and "height" (exactly, case
    // included; a missing one stays 0, any other name zeroes all four and fails). Any other text
    // must hold four numbers "%g,%g,%g,%g", each truncated toward zero.
    bool Parse(const QZString& text);

    // "%d, %d, %d, %d" of x, y, width and height.
    QZString ToString() const;

    bool operator==(const QZRect&) const = default;
};
