/*
 * Computes an eased value in double precision and converts the result to int once, at the end; the
 * point functions ease x and y separately with the same t and kind.
 */
#include "render/ZebEase.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kHalfPi = 1.5707963;
constexpr double kPi = 3.1415926;

// C++ leaves the cast undefined for NaN and for values outside the int range, so those are
// answered before it.
int TruncateToInt(double value, int fallback) {
    if (std::isnan(value)) return fallback;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);  // toward zero
}

}  // namespace

int ZebEase(int a, int b, double t, int kind) {
    const double da = a;
    const double range = static_cast<double>(b) - da;
    double value;
    switch (kind) {
        case kZebEaseIn:
            value = b - range * std::cos(t * kHalfPi);
            break;
        case kZebEaseOut:
            value = da + range * std::sin(t * kHalfPi);
            break;
        case kZebEaseInOut: {
            // The half range is an integer, truncated toward zero, before it meets the cosine.
            const std::int64_t half = (static_cast<std::int64_t>(b) - a) / 2;
            // From 0 to 255 at t = 0.5, half is 127 and the shortened constant leaves the cosine
            // just above 0, so value falls just below 127 and gives 126.
            value = da - static_cast<double>(half) * (std::cos(t * kPi) - 1);
            break;
        }
        default:
            value = da + range * t;
            break;
    }
    return TruncateToInt(value, a);
}

void ZebInterpolatePoint(int x0, int y0, int x1, int y1, double t, int kind, ZebEasePoint& point) {
    point.x = ZebEase(x0, x1, t, kind);
    point.y = ZebEase(y0, y1, t, kind);
}

ZebEasePoint ZebInterpolatePointByValue(int x0, int y0, int x1, int y1, double t, int kind) {
    ZebEasePoint point;
    ZebInterpolatePoint(x0, y0, x1, y1, t, kind, point);
    return point;
}
