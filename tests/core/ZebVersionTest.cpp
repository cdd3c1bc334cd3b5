/*
 * Checks two version comparisons against tables of string pairs, then three fixed strings. The
 * comparisons differ on text that is no number: the three-way one calls such a pair equal, while
 * the yes-or-no one counts the piece as 0.
 */
#include "core/ZebVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(ZebVersion, CompareVersionsReadsUpToThreeNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"2.1", "2.1.0", 0}, {"2.10", "2.9", 1},  {"2.9", "2.10", -1},       {"", "2.1", 0},
        {"2.1", "", 0},      {"beta", "2.1", 0},  {"2.1", "x2", 0},          {"3.0", "2.1", 1},
        {"2.1", "3.0", -1},  {"1.8.3", "1.8", 1}, {"2.1.5.9", "2.1.5.1", 0}, {"2.1b", "2.1", 0},
        {" 2.1", "2.1", 0},  {"2.x.7", "2", 0},   {"99999999999", "1", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZebCompareVersions(QZString(c.a), QZString(c.b)), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(ZebVersion, IsNewerVersionComparesTheFirstThreePieces) {
    struct Case {
        const char* a;
        const char* b;
        bool expected;
    };
    // "x.5" reads as 0.5 and so beats "0.4".
    const Case cases[] = {
        {"1.8.3", "1.8", true}, {"2.1", "2.1.0", false},     {"2.1b", "2.1", false}, {"2.2", "2.1", true},
        {"2.1", "2.2", false},  {"2.10", "2.9", true},       {"x.5", "0.4", true},   {"", "0.0.1", false},
        {"0.0.1", "", true},    {"1.2.3.9", "1.2.3", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZebIsNewerVersion(QZString(c.a), QZString(c.b)), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(ZebVersion, FixedNames) {
    EXPECT_EQ(ZebGetEngineVersion().ToStdString(), "2.1");
    EXPECT_EQ(ZebGetPlatformName().ToStdString(), "windows");
    EXPECT_EQ(ZebGetAppearance().ToStdString(), "Blue");
}

}  // namespace
