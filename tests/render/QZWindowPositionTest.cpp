/*
 * Checks how remembered window places are stored, updated and turned into a place on a monitor.
 * Each record pairs a monitor's rectangle with a window's, and a list of them goes to bytes and
 * back, gains a record when a window is noted, and is then searched for a place on a given
 * monitor. The order of the list matters, since the newest record stands last and is the one
 * carried over to a monitor without a record. Two further tests cover centring on a work area and
 * picking the monitor a rectangle belongs to.
 */
#include <gtest/gtest.h>

#include "render/QZWindowPosition.h"

namespace {

// Takes edges rather than a width and height, with right and bottom exclusive: Ltrb(1920, 0, 3200,
// 1024) is 1280 wide.
QRect Ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

QZWindowPosition Record(QRect monitor, QRect window) {
    return {QZScreenRect::FromQRect(monitor), QZScreenRect::FromQRect(window)};
}

TEST(QZWindowPosition, RecordsAreThirtyTwoLittleEndianBytes) {
    const std::vector<QZWindowPosition> list = {Record(Ltrb(0, 0, 1920, 1080), Ltrb(-5, 10, 95, 110)),
                                                Record(Ltrb(1920, 0, 3200, 1024), Ltrb(2000, 20, 2100, 120))};
    const QZBuffer bytes = ZebSerializePositions(list);
    // Two records of eight 32-bit edges each. The monitor's right edge is at byte 8 and the
    // window's left at byte 16, after the monitor's four edges.
    ASSERT_EQ(bytes.GetLength(), 64);
    const unsigned char* b = bytes.GetData();
    // 1920 = 0x780, then the window's left -5 = 0xFFFFFFFB.
    EXPECT_EQ(b[8], 0x80);
    EXPECT_EQ(b[9], 0x07);
    EXPECT_EQ(b[16], 0xFB);
    EXPECT_EQ(b[19], 0xFF);
    // Starts with an unrelated record, so the comparison also shows that reading replaces the old
    // contents instead of adding to them.
    std::vector<QZWindowPosition> back = {Record(Ltrb(1, 1, 2, 2), Ltrb(1, 1, 2, 2))};
    ZebDeserializePositions(bytes, back);
    EXPECT_EQ(back, list);
}

TEST(QZWindowPosition, APartialTrailingRecordIsIgnored) {
    QZBuffer bytes = ZebSerializePositions(
        {Record(Ltrb(0, 0, 10, 10), Ltrb(1, 2, 3, 4)), Record(Ltrb(0, 0, 20, 20), Ltrb(5, 6, 7, 8))});
    bytes.Append("123456", 6);  // 70 bytes in all
    std::vector<QZWindowPosition> list;
    ZebDeserializePositions(bytes, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].window.ToQRect(), Ltrb(5, 6, 7, 8));
    // An empty buffer clears the list; the two records read before must not survive.
    ZebDeserializePositions(QZBuffer(), list);
    EXPECT_TRUE(list.empty());
}

TEST(QZWindowPosition, OneRecordPerMonitorTheLatestLast) {
    std::vector<QZWindowPosition> list;
    const QRect left = Ltrb(0, 0, 1920, 1080), right = Ltrb(1920, 0, 3200, 1024);
    ZebRecordPosition(list, left, Ltrb(10, 10, 110, 110));
    ZebRecordPosition(list, right, Ltrb(2000, 10, 2100, 110));
    // A second record for the left monitor drops its first one and goes to the end, which moves
    // the right monitor's record to index 0.
    ZebRecordPosition(list, left, Ltrb(50, 60, 150, 160));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].monitor.ToQRect(), right);
    EXPECT_EQ(list[1].window.ToQRect(), Ltrb(50, 60, 150, 160));
}

TEST(QZWindowPosition, PlacementOnAMonitorFollowsTheRecords) {
    // The expected places follow from these sizes. In the middle, the offset scales with the
    // monitor: 960 of 1920 becomes 640 of 1280, and 540 of 1080 becomes 512 of 1024. Near an edge
    // the distance is kept unscaled: a right edge 20 short of 1920 becomes 3180, 20 short of 3200,
    // and a bottom 10 short of 1080 becomes 1014.
    const QRect big = Ltrb(0, 0, 1920, 1080);
    const QRect small = Ltrb(0, 0, 1280, 1024);
    const QRect beside = Ltrb(1920, 0, 3200, 1024);
    struct Case {
        const char* name;
        std::optional<QRect> monitor;
        std::vector<QZWindowPosition> list;
        QSize size;
        std::optional<QRect> expected;
    } cases[] = {
        {"no monitor", std::nullopt, {Record(big, Ltrb(1, 1, 101, 101))}, {100, 100}, std::nullopt},
        {"no records", small, {}, {100, 100}, std::nullopt},
        {"the monitor's own record, whatever the size now",
         big,
         {Record(small, Ltrb(5, 5, 105, 105)), Record(big, Ltrb(700, 300, 900, 350))},
         {10, 10},
         Ltrb(700, 300, 900, 350)},
        {"proportional in the middle",
         small,
         {Record(big, Ltrb(960, 540, 1060, 640))},
         {100, 100},
         Ltrb(640, 512, 740, 612)},
        {"near the left and top edges keeps the offset",
         beside,
         {Record(big, Ltrb(20, 10, 120, 110))},
         {100, 100},
         Ltrb(1940, 10, 2040, 110)},
        {"near the right and bottom edges keeps the distance",
         beside,
         {Record(big, Ltrb(1800, 1000, 1900, 1070))},
         {100, 70},
         Ltrb(3080, 944, 3180, 1014)},
        {"the latest record is carried over",
         small,
         {Record(beside, Ltrb(1940, 10, 2040, 110)), Record(big, Ltrb(960, 540, 1060, 640))},
         {100, 100},
         Ltrb(640, 512, 740, 612)},
        {"too big for the recorded monitor",
         small,
         {Record(Ltrb(0, 0, 150, 150), Ltrb(40, 40, 140, 140))},
         {100, 100},
         std::nullopt},
        {"a zero-size recorded monitor",
         small,
         {Record(Ltrb(500, 500, 500, 500), Ltrb(500, 500, 510, 510))},
         {0, 0},
         std::nullopt},
        // Damaged stored values: the arithmetic must neither overflow nor place the window far away.
        {"a recorded monitor wider than any real one",
         small,
         {{{-2000000000, -2000000000, 2000000000, 2000000000}, {0, 0, 100, 100}}},
         {100, 100},
         Ltrb(640, 512, 740, 612)},
        {"a carried place beyond every coordinate",
         small,
         {{{2147482000, 0, 2147483647, 1000}, {INT32_MIN, 10, INT32_MIN + 100, 110}}},
         {100, 100},
         std::nullopt},
        {"an inverted window far outside its monitor",
         small,
         {{{0, 0, 1000, 1000}, {2000000000, 10, 0, 110}}},
         {100, 100},
         std::nullopt},
    };
    // The recorded monitor from -2000000000 to 2000000000 is 4000000000 wide, more than 32 bits
    // hold signed, so its size needs wider arithmetic; the window's left edge at 0 is then halfway
    // and lands on 640.
    for (const Case& c : cases) EXPECT_EQ(ZebPlaceOnMonitor(c.monitor, c.list, c.size), c.expected) << c.name;
}

TEST(QZWindowPosition, CentringPutsAThirdOfTheFreeSpaceAbove) {
    // Across, (1280 - 201) / 2 = 539. Down, the work area is 994 high, so a third of the free 894
    // is 298, added to its top of 30.
    EXPECT_EQ(ZebCenterOnWorkArea(Ltrb(0, 30, 1280, 1024), {201, 100}), QRect(539, 328, 201, 100));
    // A window larger than the work area goes up and left, rounding toward zero.
    EXPECT_EQ(ZebCenterOnWorkArea(Ltrb(0, 0, 100, 100), {105, 107}), QRect(-2, -2, 105, 107));
}

TEST(QZWindowPosition, MonitorOfARectangle) {
    const std::vector<QRect> monitors = {Ltrb(0, 0, 1920, 1080), Ltrb(1920, 0, 3200, 1024)};
    // The larger overlap decides, not the left edge: 120 pixels of the width lie on the first
    // monitor and 180 on the second. Ending at 2000 instead leaves 80 on the second, so the first
    // wins.
    EXPECT_EQ(ZebMonitorFromRect(monitors, Ltrb(1800, 10, 2100, 110), false), monitors[1]);
    EXPECT_EQ(ZebMonitorFromRect(monitors, Ltrb(1800, 10, 2000, 110), false), monitors[0]);
    // With no overlap the last argument decides between no monitor and the nearest one.
    EXPECT_EQ(ZebMonitorFromRect(monitors, Ltrb(5000, 10, 5100, 110), false), std::nullopt);
    EXPECT_EQ(ZebMonitorFromRect(monitors, Ltrb(5000, 10, 5100, 110), true), monitors[1]);
    EXPECT_EQ(ZebMonitorFromRect(monitors, Ltrb(-300, 2000, -200, 2100), true), monitors[0]);
    // An empty rectangle has no area to compare, yet its position still finds the monitor around
    // it.
    EXPECT_EQ(ZebMonitorFromRect(monitors, Ltrb(2000, 20, 2000, 20), false), monitors[1]);
    // A damaged stored window rectangle spanning every coordinate still lies mostly on the first.
    EXPECT_EQ(ZebMonitorFromRect(monitors, QZScreenRect{INT32_MIN, 0, INT32_MAX, 10}.ToQRect(), false),
              monitors[0]);
}

}  // namespace
