// Where a text goes: its baseline at vOffset, its rectangle two pixels wider than its size, the
// centre and right rules rounding the measured width up, and unset offsets taken from the window.
#include <gtest/gtest.h>

#include "render/QZTextPlacement.h"

namespace {

TEST(QZTextPlacementTest, PlacesByBaselineAndAlignment) {
    struct Case {
        const char* name;
        QZTextPlacementInput in;
        float originX, originY;
        QRect rect;
    } cases[] = {
        // Right-aligned, hOffset unset, window 200 wide, measured 50.4 so the natural width is 51.
        {"right, unset offset", {-1, 20, 51, 15, 2, 50.4f, 14.5f, 200}, 149.0f, 5.5f, QRect(147, 6, 53, 15)},
        {"right, explicit offset and width",
         {120, 30, 80, 15, 2, 50.4f, 10.0f, 200},
         69.0f,
         20.0f,
         QRect(38, 20, 82, 15)},
        // Centre: the rectangle by integer division, the origin by half the rounded-up width.
        {"centre, unset offset", {-1, 20, 51, 15, 1, 50.4f, 14.5f, 200}, 74.5f, 5.5f, QRect(74, 6, 53, 15)},
        {"centre, no window keeps -1",
         {-1, 20, 51, 15, 1, 50.4f, 14.5f, std::nullopt},
         -26.5f,
         5.5f,
         QRect(-27, 6, 53, 15)},
        {"left, unset offsets count as 0",
         {-1, -1, 51, 15, 0, 50.4f, 14.5f, 200},
         0.0f,
         -14.5f,
         QRect(0, -14, 53, 15)},
        {"left, explicit offset", {7, 12, 40, 14, 0, 38.2f, 11.0f, 200}, 7.0f, 1.0f, QRect(7, 1, 42, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QZTextPlacement placed = ZebPlaceText(c.in);
        EXPECT_FLOAT_EQ(placed.originX, c.originX);
        EXPECT_FLOAT_EQ(placed.originY, c.originY);
        EXPECT_EQ(placed.rect, c.rect);
    }
}

}  // namespace
