// The Text class on real text views: its own properties, the argument forms of slide (which takes
// one argument fewer than an image's), and the refusal of undeclared properties by a logged line.
#include "script/ZebJSText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderedScriptTest.h"
#include "render/QZText.h"

namespace {

class ZebJSTextTest : public script_test::RenderedScriptTest {
protected:
    // The script creates the object first, because the native element and its view are looked up
    // through the variable txt. An ASSERT that fails here keeps the test body from running, so the
    // tests use both pointers unchecked.
    void SetUp() override {
        RenderedScriptTest::SetUp();
        ASSERT_TRUE(Run("var txt = new Text();"));
        text = NativeOf<ZebJSText>("txt");
        ASSERT_NE(text, nullptr);
        view = dynamic_cast<QZText*>(text->GetView());
        ASSERT_NE(view, nullptr);
    }
    ZebObjText* text = nullptr;
    QZText* view = nullptr;
};

TEST_F(ZebJSTextTest, PropertiesGoToTheViewAndReadBackFromIt) {
    // Defaults are read before any write, so the rows below can be seen to change them.
    EXPECT_EQ(Eval("[txt.font, txt.size, txt.style, txt.scrolling, txt.truncation].join()"),
              "Futura,20,none,off,none");
    struct Row {
        const char* write;
        const char* read;
        const char* value;
    };
    // The rows share one object and run in order, so earlier values persist: bgColour keeps the
    // opacity of 128 set one row before, and 'sideways' turns 'autoLeft' to off instead of leaving
    // it. data and text are two names for one value, and 31.5 rounds up to 32.
    const Row rows[] = {
        {"txt.data = 'hello'", "txt.text", "hello"},
        {"txt.text = 42", "txt.data", "42"},
        {"txt.text = 'a\\uD800b'", "txt.data",
         "a\xEF\xBF\xBD"
         "b"},  // a lone surrogate arrives as U+FFFD
        {"txt.font = 'Liberation Serif'", "txt.font", "Liberation Serif"},
        {"txt.size = 31.5", "txt.size", "32"},
        {"txt.style = 'bold'", "txt.style", "bold"},
        {"txt.scrolling = 'autoLeft'", "txt.scrolling", "autoLeft"},
        {"txt.truncation = 'end'", "txt.truncation", "end"},
        {"txt.color = '#112233'", "txt.colour", "#112233"},
        {"txt.bgOpacity = 128", "txt.bgOpacity", "128"},
        {"txt.bgColour = '#445566'", "[txt.bgColor, txt.bgOpacity].join()", "#445566,128"},
        {"txt.scrolling = 'sideways'", "txt.scrolling", "off"},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Run(row.write)) << row.write;
        EXPECT_EQ(Eval(row.read), row.value) << row.write;
    }
    EXPECT_EQ(view->GetFontSize(), 32);
    EXPECT_EQ(view->GetBgColor().alpha, 128);
    EXPECT_EQ(view->GetTruncation(), 1);
    // Only the bad scrolling word was logged, by the element.
    ASSERT_EQ(log.Of("error").size(), 1u);
    EXPECT_NE(log.Of("error")[0].find("sideways"), std::string::npos);
}

TEST_F(ZebJSTextTest, ASlideNeedsOnlyADirectionAndTheOtherMethodsTheirArguments) {
    ASSERT_TRUE(Run("txt.data = 'slides'; txt.width = 100; txt.height = 20;"));
    EXPECT_EQ(Eval("txt.slide()"), "null");
    EXPECT_EQ(SleptDuring("var r = txt.slide('up');"), 1000);  // a percent of 0, over the default time
    EXPECT_EQ(Eval("r"), "0");
    EXPECT_EQ(view->GetContentOffset(), QPoint(0, 0));
    // A time of 3 sleeps 300, so one unit is 100 and the default of 1000 above equals 10 units.
    EXPECT_EQ(SleptDuring("txt.slide('upleft', 50, 3);"), 300);
    const QRect rect = view->GetTextRect();
    // Fifty percent applies to each axis of the text's own rectangle, not to the 100 by 20 frame.
    // Integer division drops a half, so a width of 45 would give -22.
    EXPECT_EQ(view->GetContentOffset(), QPoint(-rect.width() / 2, -rect.height() / 2));
    EXPECT_EQ(SleptDuring("txt.fade(255, 51, 2);"), 200);
    EXPECT_EQ(text->GetOpacity(), 51);
    EXPECT_EQ(SleptDuring("txt.moveTo(5, 6, 1);"), 100);
    EXPECT_EQ(Eval("[txt.hOffset, txt.vOffset].join()"), "5,6");
    // join() writes null as an empty string, so two nulls leave just the comma.
    EXPECT_EQ(Eval("[txt.fade(1), txt.moveTo(1)].join()"), ",");  // null, null
}

TEST_F(ZebJSTextTest, AnUndeclaredPropertyIsALoggedLineThatStopsTheScript) {
    EXPECT_FALSE(Run("txt.colr = 'red'; var after = 1;"));
    EXPECT_EQ(log.Of("error"), std::vector<std::string>{"'colr' is not a Text object attribute\n"});
    EXPECT_TRUE(log.Of("script error").empty());
    EXPECT_EQ(Eval("typeof after"), "undefined");
    // The constructor's type error is an exception the script can catch, and its message names the
    // type that was passed.
    EXPECT_EQ(Eval("try { new Text('w'); } catch (e) { e.message }"),
              "Text constructor: Invalid parameter type (string instead of Window)");
}

}  // namespace
