#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/QZColor.h"
#include "core/QZHSL.h"
#include "core/QZRect.h"
#include "core/ZebStyleString.h"

namespace {

TEST(QZColor, ParsesHashForms) {
    struct Case {
        const char* text;
        int defaultAlpha;
        QZColor expected;  // alpha, red, green, blue
    };
    const Case cases[] = {
        {"#FF8000", 255, {255, 255, 128, 0}},
        {"#ff8000", 0x1FF, {255, 255, 128, 0}},  // only the default's low byte counts
        {"#FF800080", 255, {128, 255, 128, 0}},
        {"FF8000", 255, {255, 0, 0, 0}},  // six characters: black
        {"#FF80", 200, {200, 0, 0, 0}},
        {"#GG8000", 255, {255, 0, 0, 0}},
        // The scan stops at the first field that does not parse; one digit is a field of its own.
        {"#FF8G00", 255, {255, 255, 8, 0}},
        {"#FF80GG40", 7, {7, 255, 128, 0}},
        // A sign would scan as a negative channel; it ends the scan instead.
        {"#-1-1-1", 255, {255, 0, 0, 0}},
        {"#\uFF26\uFF26"
         "8000",
         255,
         {255, 0, 0, 0}},  // full-width letters are no hex digits
    };
    for (const Case& c : cases) {
        QZColor color{1, 2, 3, 4};
        color.Parse(QZString(c.text), c.defaultAlpha);
        EXPECT_EQ(color, c.expected) << c.text;
    }
}

TEST(QZColor, BlendsAndFormats) {
    const QZColor red{255, 255, 0, 0};
    const QZColor blue{100, 0, 0, 255};
    EXPECT_EQ(red.Blend(blue, 0.5f), (QZColor{255, 127, 0, 127}));
    EXPECT_EQ(blue.Blend(red, 0.0f), blue);  // alpha kept
    EXPECT_EQ(red.Blend(blue, 1.0f), blue);
    EXPECT_EQ(red.Blend(blue, 3.0f), blue);
    // Outside the range the channels stay within 0 to 255 instead of overflowing.
    EXPECT_EQ(red.Blend(blue, -1.0f), (QZColor{255, 255, 0, 0}));
    EXPECT_EQ(red.Blend(blue, std::nanf("")), (QZColor{255, 0, 0, 0}));

    EXPECT_STREQ((QZColor{0, 255, 128, 10}).ToHexString().c_str(), "#FF800A");
}

TEST(ZebStyleString, NeedsTwoOrMorePairs) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::pair<const char*, const char*>> map;
    };
    const Case cases[] = {
        {"a: 1; b: 2", true, {{"a", "1"}, {"b", "2"}}},
        {"  a :  1  ;\tb:2 ", true, {{"a", "1"}, {"b", "2"}}},
        {"a:1;a:2;b:3", true, {{"a", "1"}, {"b", "3"}}},  // a repeated name keeps its first value
        {"a:;:b", true, {{"", "b"}, {"a", ""}}},
        // Failures keep the pairs stored before the bad piece.
        {"a:1;", false, {{"a", "1"}}},
        {"a:1;;b:2", false, {{"a", "1"}}},
        {"a:1;b", false, {{"a", "1"}}},
        {"a:1:2;b:3", false, {}},
    };
    for (const Case& c : cases) {
        ZebStyleMap map{{QZString("stale"), QZString("x")}};
        EXPECT_EQ(ZebParseStyleString(QZString(c.text), map), c.ok) << c.text;
        ZebStyleMap expected;
        for (const auto& [name, value] : c.map) {
            expected.emplace(QZString(name), QZString(value));
        }
        EXPECT_EQ(map, expected) << c.text;
    }
    // Without any ";" the map is not even cleared.
    ZebStyleMap untouched{{QZString("keep"), QZString("me")}};
    EXPECT_FALSE(ZebParseStyleString(QZString("a: 1"), untouched));
    EXPECT_EQ(untouched.size(), 1u);
}

TEST(QZRect, ParsesStyleStringsAndNumberLists) {
    struct Case {
        const char* text;
        bool ok;
        QZRect expected;
    };
    const Case cases[] = {
        {"x: 1; y: 2; width: 30; height: 40", true, {1, 2, 30, 40}},
        {"height: 4; x: -7px", true, {-7, 0, 0, 4}},
        {"x: 1; y: 2; width: 30; height: 40;", false, {}},  // not a style string, not four numbers
        {"x: 1; X: 2", false, {}},
        {"x: 1; left: 2", false, {}},
        {"10, 20, 30.9, 40", true, {10, 20, 30, 40}},
        {"-1.9,2,3,4e1", true, {-1, 2, 3, 40}},
        {"10 ,20,30,40", false, {}},
        {"10,20,30", false, {}},
        {"", false, {}},
        // Out-of-range numbers are clamped rather than converted with undefined results.
        {"1e12,-1e12,nan,4", true, {INT_MAX, INT_MIN, 0, 4}},
    };
    for (const Case& c : cases) {
        QZRect rect{9, 9, 9, 9};
        EXPECT_EQ(rect.Parse(QZString(c.text)), c.ok) << c.text;
        EXPECT_EQ(rect, c.expected) << c.text;
    }
    EXPECT_STREQ((QZRect{1, -2, 30, 40}).ToString().c_str(), "1, -2, 30, 40");
}

TEST(QZHSL, ParsesBothFormsAndFormats) {
    QZHSL fromStyle;
    QZHSL fromNumbers;
    ASSERT_TRUE(fromStyle.Parse(QZString("h: 120; s: 50; l: 25")));
    ASSERT_TRUE(fromNumbers.Parse(QZString("120,50,25")));
    EXPECT_EQ(fromStyle, (QZHSL{120, 50, 25}));
    EXPECT_EQ(fromNumbers, fromStyle);
    EXPECT_STREQ(fromStyle.ToString().c_str(), "120, 50, 25");

    QZHSL longNames;
    EXPECT_TRUE(longNames.Parse(QZString("hue: -10; saturation: 200; lightness: 3")));
    EXPECT_EQ(longNames, (QZHSL{-10, 200, 3}));

    QZHSL bad{1, 2, 3};
    EXPECT_FALSE(bad.Parse(QZString("H: 1; s: 2")));
    EXPECT_EQ(bad, (QZHSL{}));
    EXPECT_FALSE(bad.Parse(QZString("1, 2")));
}

}  // namespace
