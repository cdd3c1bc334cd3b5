// The properties every element class shares, through the engine's Image, Text and Window classes
// bound to test elements.
#include "script/ZebJSCommonProperties.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSImage.h"
#include "script/ZebJSMenuItem.h"
#include "script/ZebJSWindow.h"

namespace {

using script_test::ScriptTest;

// The script's variable img and the pointer image stand for one element, so a test can write
// through the first and check the second. The runtime owns the element, so the pointer does not
// depend on the script object.
class ZebJSCommonPropertiesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(Run("var img = makeImage();"));
        image = NativeOf<ZebJSImage>("img");
        ASSERT_NE(image, nullptr);
    }
    ZebViewElement* image = nullptr;
};

TEST_F(ZebJSCommonPropertiesTest, ValuesGoToTheElementAndReadBackFromIt) {
    // The last member asks the element itself: a value that was merely remembered on the script
    // side would read back correctly and still fail here.
    struct Row {
        const char* write;
        const char* read;
        const char* value;
        std::function<bool(const ZebObject&)> element;
    };
    // The rows run in order on one image and build on each other: 'Right' is not a known word, so
    // the row expects the "center" left by the row before it. Values are rounded or limited on the
    // way in: 12.6 becomes 13, 2147483648 becomes 16777216 and an opacity of 300 becomes 255.
    const Row rows[] = {
        {"img.hOffset = 12.6", "img.hOffset", "13", [](const ZebObject& e) { return e.GetHOffset() == 13; }},
        {"img.vOffset = '-4'", "img.vOffset", "-4", [](const ZebObject& e) { return e.GetVOffset() == -4; }},
        // Beyond what drawing can add up, a position stays at the end of its range.
        {"img.hOffset = 2147483648", "img.hOffset", "16777216",
         [](const ZebObject& e) { return e.GetHOffset() == 16777216; }},
        {"img.width = 30", "img.width", "30", [](const ZebObject& e) { return e.GetWidth() == 30; }},
        {"img.height = 40", "img.height", "40", [](const ZebObject& e) { return e.GetHeight() == 40; }},
        {"img.zOrder = 3", "img.zOrder", "3", [](const ZebObject& e) { return e.GetZOrder() == 3; }},
        {"img.opacity = 300", "img.opacity", "255", [](const ZebObject& e) { return e.GetOpacity() == 255; }},
        {"img.alignment = 'centre'", "img.hAlign", "center",
         [](const ZebObject& e) { return e.GetHAlign() == ZebObject::kAlignCenter; }},
        {"img.hAlign = 'Right'", "img.alignment", "center",  // words match with case
         [](const ZebObject& e) { return e.GetHAlign() == ZebObject::kAlignCenter; }},
        {"img.vAlign = 'bottom'", "img.vAlign", "bottom",
         [](const ZebObject& e) { return e.GetVAlign() == ZebObject::kAlignBottom; }},
        {"img.tracking = 'rect'", "img.tracking", "rectangle",
         [](const ZebObject& e) { return e.GetTracking() == ZebObject::kTrackRectangle; }},
        {"img.tooltip = 42", "img.tooltip", "42", [](const ZebObject& e) { return e.GetTooltip() == "42"; }},
        {"img.name = 'renamed'", "img.name", "", [](const ZebObject& e) { return e.GetName() != "renamed"; }},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Run(row.write)) << row.write;
        // An empty value means there is no fixed text to compare. The name row uses it, because
        // the image's name is given at run time; it is compared after the loop.
        if (*row.value != '\0') {
            EXPECT_EQ(Eval(row.read), row.value) << row.write;
        }
        EXPECT_TRUE(row.element(*image)) << row.write;
    }
    EXPECT_EQ(Eval("img.name"), image->GetName().ToStdString());
    // Limited numbers, unknown words and the refused rename all pass without a log line.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ZebJSCommonPropertiesTest, AWindowIsMarkedChangedOnlyWhenAWriteChangedSomething) {
    // Setting 5 here makes the first row a write of the value already held.
    ASSERT_TRUE(Run("var win = makeWindow(); win.hOffset = 5;"));
    ZebWindowElement* window = NativeOf<ZebJSWindow>("win");
    ASSERT_NE(window, nullptr);
    struct Row {
        const char* write;
        bool changed;
    };
    // Order matters: 5 equals the current offset and changes nothing, then 6 differs from it. An
    // opacity of 255 is what the window already has, so 10 is the first real change. The name and
    // handler rows expect no mark at all.
    const Row rows[] = {
        {"win.hOffset = 5", false},       {"win.hOffset = 6", true},        {"win.opacity = 255", false},
        {"win.opacity = 10", true},       {"win.alignment = 'left'", true}, {"win.name = 'x'", false},
        {"win.onMouseDown = 'x'", false},
    };
    for (const Row& row : rows) {
        // Cleared before each write, so that a row does not see the mark of an earlier one.
        window->SetChanged(false);
        ASSERT_TRUE(Run(row.write)) << row.write;
        EXPECT_EQ(window->IsChanged(), row.changed) << row.write;
    }
}

TEST_F(ZebJSCommonPropertiesTest, ContextMenuItemsTakeTheMenuItemsOfTheValue) {
    ASSERT_TRUE(
        Run("var a = makeMenuItem(), b = makeMenuItem();"
            "var list = [a, 5, undefined, img, {}, b]; img.contextMenuItems = list;"));
    // The pointers stay valid because the global variables a and b keep the objects that own the
    // items alive.
    ZebObjContextMenuItem* itemA = NativeOf<ZebJSMenuItem>("a");
    ZebObjContextMenuItem* itemB = NativeOf<ZebJSMenuItem>("b");
    // Of the six entries the two menu items remain, in list order; the number, undefined, the
    // image and the plain object are passed over without an error.
    EXPECT_EQ(image->GetContextMenuItems(), (std::vector<ZebObjContextMenuItem*>{itemA, itemB}));
    EXPECT_EQ(Eval("img.contextMenuItems === list"), "true");  // what was assigned reads back
    ASSERT_TRUE(Run("img.contextMenuItems = b;"));
    ASSERT_EQ(image->GetContextMenuItems().size(), 1u);
    EXPECT_EQ(image->GetContextMenuItems()[0], itemB);
    // A value that is neither a menu item nor a list of them empties the element's list, yet the 7
    // itself reads back.
    ASSERT_TRUE(Run("img.contextMenuItems = 7;"));
    EXPECT_TRUE(image->GetContextMenuItems().empty());
    EXPECT_EQ(Eval("img.contextMenuItems"), "7");
}

TEST_F(ZebJSCommonPropertiesTest, WindowMovesTheViewAndRefusesOtherObjectsWithALine) {
    EXPECT_EQ(Eval("img.window"), "null");  // held by no window yet
    ASSERT_TRUE(Run("var win = makeWindow(); img.window = win;"));
    ZebWindowElement* window = NativeOf<ZebJSWindow>("win");
    EXPECT_EQ(image->GetParentWindow(), window);
    // The getter returns the very object the script made for the window, not a second wrapper
    // around the same element.
    EXPECT_EQ(Eval("img.window === win"), "true");

    // The error line begins with the element's name, which is given at run time and so has to be
    // read first.
    const std::string name = image->GetName().ToStdString();
    ASSERT_TRUE(Run("img.window = makeText();"));  // succeeds without effect
    EXPECT_EQ(log.Of("error"),
              std::vector<std::string>{name + ": Cannot set window attribute to non-Window object"});
    EXPECT_EQ(image->GetParentWindow(), window);
    ASSERT_TRUE(Run("img.window = null;"));  // not handled: the window stays
    EXPECT_EQ(image->GetParentWindow(), window);
    EXPECT_EQ(Eval("win.window"), "undefined");  // not a view: reads what was assigned, nothing
}

TEST_F(ZebJSCommonPropertiesTest, HandlersKeepFunctionsAsFunctionsAndReadBackTheirSource) {
    // The function uses secret, a local of the enclosing call. Compiled again from its source text
    // it could not find that name, so the result 42 below shows that the function itself was kept.
    ASSERT_TRUE(
        Run("var calls = [];"
            "(function () { var secret = 41; img.onMouseUp = function up() { calls.push(secret + 1, this === "
            "globalThis); }; })();"
            "img.onMouseDown = 'calls.push(\"text\")';"));
    EXPECT_EQ(Eval("img.onMouseUp"), "function up() { calls.push(secret + 1, this === globalThis); }");
    // The element stores the source next to the function, and that text is what the property reads
    // back.
    EXPECT_EQ(image->GetAction(QZString("onMouseUp")).script.ToStdString(),
              "function up() { calls.push(secret + 1, this === globalThis); }");
    EXPECT_EQ(Eval("img.onMouseDown"), "calls.push(\"text\")");
    EXPECT_EQ(Eval("img.onDragDrop"), "");

    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    EXPECT_TRUE(runtime.TriggerEvent(image, QZString("onMouseUp"), false));
    EXPECT_TRUE(runtime.TriggerEvent(image, QZString("onMouseDown"), false));
    // The first handler adds 41 + 1 and the result of its this check, which is true; the text
    // handler then adds its word.
    EXPECT_EQ(Eval("calls.join()"), "42,true,text");
    EXPECT_TRUE(log.Of("script error").empty());

    // Replacing a function by text drops the function.
    ASSERT_TRUE(Run("img.onMouseUp = 'calls.push(1)';"));
    // A function left behind here would stand beside the new text as a second handler for the same
    // event.
    EXPECT_TRUE(image->GetAction(QZString("onMouseUp")).function.IsNull());
}

}  // namespace
