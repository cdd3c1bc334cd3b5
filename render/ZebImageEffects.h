#pragma once
// The colour effects of an image view: colorize (a palette from black through a colour to white,
// picked by each pixel's luminance), HSL tinting (a fixed hue and saturation), HSL adjustment (hue,
// saturation and lightness moved by amounts) and the lightness of either. They are applied to decoded
// pictures once, never per draw. Pixels of alpha 0 keep their colour; alpha never changes.
#include <QImage>
#include <array>
#include <optional>

#include "core/QZColor.h"
#include "core/QZHSL.h"

// A colour in hue (degrees), saturation and lightness (both 0 to 1).
struct ZebHSLColor {
    double h = 0;
    double s = 0;
    double l = 0;
};

struct ZebRGBColor {
    double r = 0;
    double g = 0;
    double b = 0;
};

// r, g and b in 0..1. A hue of magenta comes out negative (down to -60 degrees).
ZebHSLColor ZebRGBToHSL(double r, double g, double b);
// Any hue (brought into 0..360), s and l in 0..1; channels in 0..1.
ZebRGBColor ZebHSLToRGB(double h, double s, double l);

struct ZebImageEffects {
    std::optional<QZColor> colorize;
    // Hue 0..360, saturation 0..100, lightness -100..100.
    std::optional<QZHSL> tint;
    // Hue -180..180, saturation and lightness -100..100; (0, 0, 0) changes nothing.
    QZHSL adjustment;

    bool IsEmpty() const { return !colorize && !tint && adjustment == QZHSL{}; }
};

// The 256 colours a colorize picks from: black to the colour over entries 0..127 (127 is the colour
// itself), then the colour to white over 128..255.
std::array<QRgb, 256> ZebColorizePalette(const QZColor& color);

// One pixel's red, green and blue (0..255, not premultiplied) through the effects.
QRgb ZebApplyImageEffects(QRgb pixel, const ZebImageEffects& effects, const std::array<QRgb, 256>* palette);

// The effects on every pixel of the image, which comes back in Format_ARGB32_Premultiplied whether or
// not anything changed. False (image untouched) when the image cannot be converted for lack of memory.
bool ZebApplyImageEffects(QImage& image, const ZebImageEffects& effects);
