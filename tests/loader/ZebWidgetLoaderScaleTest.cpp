// Large and deep descriptions with the real subsystems: 2000 elements of every kind load whole, and
// a nesting 900 deep loads with every level below the first reported, without recursion.
#include <gtest/gtest.h>

#include <string>

#include "LoaderTestSupport.h"
#include "core/ZebWidgetLoader.h"

namespace {

using loader_test::LoaderTest;

class ZebWidgetLoaderScaleTest : public LoaderTest {};

TEST_F(ZebWidgetLoaderScaleTest, TwoThousandElementsLoadWhole) {
    std::string text = "<widget debug=\"off\">";
    for (int w = 0; w < 100; ++w) {
        const std::string i = std::to_string(w);
        text += "<window name=\"w" + i + "\">";
        for (int k = 0; k < 8; ++k) {
            const std::string j = i + "_" + std::to_string(k);
            text += "<image name=\"i" + j + "\" src=\"images/dot.png\"/><text name=\"t" + j + "\" data=\"" +
                    j + "\"/>";
        }
        text += "</window>";
    }
    for (int p = 0; p < 200; ++p) {
        const std::string i = std::to_string(p);
        text +=
            "<preference name=\"p" + i + "\"/><timer name=\"timer" + i + "\" interval=\"5\">tick();</timer>";
    }
    text += "</widget>";
    ASSERT_EQ(LoadText(text), ZebWidgetLoader::kLoaded);  // 100 + 1600 + 400 elements
    EXPECT_EQ(Runtime().GetPreferences().GetPreferenceCount(), 200 + 3);
    EXPECT_EQ(Eval("typeof w99 + typeof i99_7 + typeof t0_0 + typeof timer199 + typeof preferences.p199"),
              "objectobjectobjectobjectobject");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ZebWidgetLoaderScaleTest, NestingNineHundredDeepIsReportedLevelByLevel) {
    std::string text = "<widget debug=\"errors\">";
    for (int i = 0; i < 900; ++i) text += "<window name=\"n" + std::to_string(i) + "\">";
    for (int i = 0; i < 900; ++i) text += "</window>";
    text += "</widget>";
    ASSERT_EQ(LoadText(text), ZebWidgetLoader::kLoaded);
    // Only the outermost window is read; windows do not nest.
    EXPECT_EQ(Eval("typeof n0 + typeof n1"), "objectundefined");
    ASSERT_EQ(log.lines.size(), 899u);
    EXPECT_EQ(log.lines.back(), "script error: Error: Unrecognized/misplaced tag 'window' (inline.zeb: 1)");
}

}  // namespace
