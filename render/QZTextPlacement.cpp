/*
 * Works out a text's origin and clip rectangle from its baseline, alignment and measured width.
 */
#include "render/QZTextPlacement.h"

#include <cmath>

QZTextPlacement ZebPlaceText(const QZTextPlacementInput& in) {
    QZTextPlacement out;
    const int baseline = in.y == -1 ? 0 : in.y;
    out.originY = static_cast<float>(baseline) - in.ascent;
    const int top = baseline - static_cast<int>(in.ascent);
    const int rectWidth = in.width + 2;
    // Rounded up to whole pixels. Centred in a window 800 wide, with x unset, a width of 121 and a
    // measured width of 120.3: x is 400, the ink starts at 339.5 and the rectangle at 339.
    const float inkWidth = std::ceil(in.measuredWidth);
    int x = in.x;
    int left = 0;
    switch (in.hAlign) {
        case 1:
            if (x == -1 && in.windowWidth) x = *in.windowWidth / 2;
            left = x - rectWidth / 2;
            out.originX = static_cast<float>(x) - inkWidth / 2;
            break;
        case 2:
            if (x == -1 && in.windowWidth) x = *in.windowWidth;
            left = x - rectWidth;
            out.originX = static_cast<float>(x) - inkWidth;
            break;
        default:
            if (x == -1) x = 0;
            left = x;
            out.originX = static_cast<float>(x);
            break;
    }
    out.rect = QRect(left, top, rectWidth, in.height);
    return out;
}
