/*
 * Pins the easing rule to exact integers. ZebEase takes a start, an end, a fraction and a kind,
 * and truncates the eased value to an int; the point functions apply it to x and y separately. The
 * table fixes the results of the four known kinds, and the other tests cover unknown kinds,
 * extreme ranges and odd fractions. The curved kinds do not quite reach their end at fraction 1,
 * so a caller that needs the exact end value has to set it itself.
 */
#include "render/ZebEase.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

struct EaseCase {
    int a;
    int b;
    double t;
    int kind;
    int expected;
};

// The rule's shortened constants, integer half range and truncation make these exact.
TEST(ZebEaseTest, MatchesTheRuleAtEveryKindAndFraction) {
    // Linear at 0.25 gives 63.75, kept as 63. In the last row 10 - 20 * 0.525 is -0.5, which
    // truncates to 0 where rounding down would give -1.
    const EaseCase cases[] = {
        {0, 255, 0.0, 0, 0},
        {0, 255, 0.25, 0, 63},
        {0, 255, 0.5, 0, 127},
        {0, 255, 0.75, 0, 191},
        {0, 255, 1.0, 0, 255},
        {0, 255, 0.0, 1, 0},
        {0, 255, 0.25, 1, 19},
        {0, 255, 0.5, 1, 74},
        {0, 255, 0.75, 1, 157},
        {0, 255, 1.0, 1, 254},
        {0, 255, 0.0, 2, 0},
        {0, 255, 0.25, 2, 97},
        {0, 255, 0.5, 2, 180},
        {0, 255, 0.75, 2, 235},
        {0, 255, 1.0, 2, 254},
        {0, 255, 0.0, 3, 0},
        {0, 255, 0.25, 3, 37},
        {0, 255, 0.5, 3, 126},
        {0, 255, 0.75, 3, 216},
        {0, 255, 1.0, 3, 253},
        // Downwards, where truncation toward zero and the integer half (-127) show.
        {255, 0, 0.5, 0, 127},
        {255, 0, 0.5, 1, 180},
        {255, 0, 0.5, 2, 74},
        {255, 0, 0.5, 3, 128},
        {255, 0, 1.0, 3, 1},
        {-10, 10, 0.55, 0, 1},
        {10, -10, 0.525, 0, 0},
    };
    for (const EaseCase& c : cases) {
        EXPECT_EQ(ZebEase(c.a, c.b, c.t, c.kind), c.expected)
            << c.a << "->" << c.b << " t=" << c.t << " kind " << c.kind;
    }
}

TEST(ZebEaseTest, UnknownKindsAreLinear) {
    // Values on both sides of the known 0 to 3, so neither a negative nor a large kind may select
    // a curve.
    for (int kind : {4, -1, 100}) {
        for (double t : {0.0, 0.3, 0.5, 0.9, 1.0}) {
            EXPECT_EQ(ZebEase(-40, 300, t, kind), ZebEase(-40, 300, t, kZebEaseLinear)) << kind << " " << t;
        }
    }
}

TEST(ZebEaseTest, ExtremeRangesNeitherOverflowNorMisbehave) {
    // The distance from INT_MIN to INT_MAX does not fit in an int, so the range has to be taken in
    // a wider type.
    EXPECT_EQ(ZebEase(INT_MIN, INT_MAX, 1.0, kZebEaseLinear), INT_MAX);
    EXPECT_EQ(ZebEase(INT_MIN, INT_MAX, 0.0, kZebEaseInOut), INT_MIN);
    // In-out stops just short of its end even over this range, hence a bound and not INT_MAX
    // itself.
    EXPECT_GT(ZebEase(INT_MIN, INT_MAX, 1.0, kZebEaseInOut), INT_MAX - 4);
    EXPECT_EQ(ZebEase(0, 100, 1e12, kZebEaseLinear), INT_MAX);  // a fraction far out saturates
    // A fraction that is not a number gives the start value, because converting it to an int would
    // be undefined.
    EXPECT_EQ(ZebEase(7, 100, std::nan(""), kZebEaseOut), 7);
}

TEST(ZebEaseTest, PointsEaseEachCoordinate) {
    ZebEasePoint point;
    ZebInterpolatePoint(0, 255, 255, 0, 0.5, kZebEaseIn, point);
    // The same values as the table's ease-in rows at 0.5: 74 going up and 180 going down.
    EXPECT_EQ(point, (ZebEasePoint{74, 180}));
    EXPECT_EQ(ZebInterpolatePointByValue(10, -20, 110, 80, 0.25, kZebEaseOut),
              (ZebEasePoint{ZebEase(10, 110, 0.25, 2), ZebEase(-20, 80, 0.25, 2)}));
}

}  // namespace
