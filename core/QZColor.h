#pragma once
// A colour as widget files and scripts write it: "#RRGGBB" or "#RRGGBBAA".
#include "core/QZString.h"

struct QZColor {
    int alpha = 0;
    int red = 0;
    int green = 0;
    int blue = 0;

    // Black with the default alpha's low byte, then the channels of a 7-character "#RRGGBB" or a
    // 9-character "#RRGGBBAA" text, field by field until one does not parse (the rest stay as they
    // were). A field is two hex digits (scanned like "%2x", but never signed); any other length
    // leaves black.
    void Parse(const QZString& text, int defaultAlpha);

    // t 0 gives this colour and t of 1 or more the other; in between an opaque colour whose channels
    // are (1 - t) x this + t x other, truncated toward zero (and kept within 0 to 255).
    QZColor Blend(const QZColor& other, float t) const;

    // "#RRGGBB" in upper-case hex (alpha left out).
    QZString ToHexString() const;

    bool operator==(const QZColor&) const = default;
};
