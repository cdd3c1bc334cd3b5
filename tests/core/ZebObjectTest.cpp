/*
 * Checks the base element on its own: its starting values, the words for alignment and tracking,
 * the actions stored per trigger, and the empty results it gives without a window. Setters that
 * take a word look up its code and pass it to the virtual setter taking a number, so a derived
 * class needs to override just the latter. The name getters go the other way, from code to word.
 * Actions are kept under the exact trigger text and read back by value.
 */
#include "core/ZebObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/ZebAction.h"

namespace {

TEST(ZebObjectTest, NewElementHasTheEngineDefaults) {
    ZebObject element;
    EXPECT_EQ(element.GetKind(), ZebObject::kKindNone);
    EXPECT_TRUE(element.GetName().IsEmpty());
    EXPECT_TRUE(element.GetTooltip().IsEmpty());
    // Offsets, sizes and the z-order start at -1, which keeps "not set" apart from a real 0.
    EXPECT_EQ(element.GetHOffset(), -1);
    EXPECT_EQ(element.GetVOffset(), -1);
    EXPECT_EQ(element.GetWidth(), -1);
    EXPECT_EQ(element.GetHeight(), -1);
    EXPECT_EQ(element.GetZOrder(), -1);
    EXPECT_EQ(element.GetOpacity(), 255);
    EXPECT_EQ(element.GetHAlignName().ToStdString(), "left");
    EXPECT_EQ(element.GetVAlignName().ToStdString(), "top");
    EXPECT_EQ(element.GetTrackingName().ToStdString(), "opacity");
    EXPECT_TRUE(element.GetVisible());
    EXPECT_TRUE(element.IsChanged());
    EXPECT_TRUE(element.GetJSObject().IsNull());
    EXPECT_EQ(element.GetView(), nullptr);
    EXPECT_TRUE(element.GetContextMenuItems().empty());
}

TEST(ZebObjectTest, OpacityStaysWithinItsRangeAndVisibleSetterReturnsTheFlag) {
    ZebObject element;
    // Values outside 0 to 255 are moved to the nearer end and not wrapped: 300 becomes 255 and -4
    // becomes 0.
    element.SetOpacity(300);
    EXPECT_EQ(element.GetOpacity(), 255);
    element.SetOpacity(-4);
    EXPECT_EQ(element.GetOpacity(), 0);
    EXPECT_FALSE(element.SetVisible(false));
    EXPECT_FALSE(element.GetVisible());
}

// Records what reaches the virtual setters, as an element that forwards to a view would.
class ForwardingElement final : public ZebObject {
public:
    // The overrides do not call the base class, so the element's own codes stay untouched and the
    // calls list is the one trace of what arrived.
    void SetHAlign(int code) override { calls.push_back({'h', code}); }
    void SetVAlign(int code) override { calls.push_back({'v', code}); }
    void SetTracking(int code) override { calls.push_back({'t', code}); }
    std::vector<std::pair<char, int>> calls;
};

TEST(ZebObjectTest, NameWordsReachTheVirtualSettersAndOnlyExactWordsCount) {
    struct Case {
        char what;
        const char* word;
        int code;  // 0: the word is ignored
    };
    const Case cases[] = {
        {'h', "left", 1},    {'h', "right", 2},  {'h', "center", 3},    {'h', "centre", 3},
        {'h', "Center", 0},  {'h', "Left", 0},   {'h', "middle", 0},    {'h', "", 0},
        {'v', "top", 1},     {'v', "bottom", 2}, {'v', "center", 3},    {'v', "centre", 3},
        {'v', "TOP", 0},     {'v', "left", 0},   {'t', "rectangle", 1}, {'t', "rect", 1},
        {'t', "opacity", 2}, {'t', "mask", 3},   {'t', "Mask", 0},      {'t', "rectangles", 0},
    };
    // Words must match exactly, case included, so "Center" and "rectangles" are ignored and "left"
    // means nothing to the vertical setter. Two spellings can share a code, as "center" and
    // "centre" do. A new element per row keeps the call list free of earlier rows.
    for (const Case& c : cases) {
        ForwardingElement element;
        const QZString word(c.word);
        if (c.what == 'h') element.SetHAlignByName(word);
        if (c.what == 'v') element.SetVAlignByName(word);
        if (c.what == 't') element.SetTrackingByName(word);
        // An ignored word must not reach the setter at all. A call with some default code would
        // overwrite the present value.
        if (c.code == 0) {
            EXPECT_TRUE(element.calls.empty()) << c.what << " '" << c.word << "'";
        } else {
            // The size is asserted first because it ends the test on failure, before the next line
            // reads element 0 of a list that might be empty.
            ASSERT_EQ(element.calls.size(), 1u) << c.what << " '" << c.word << "'";
            EXPECT_EQ(element.calls[0], std::make_pair(c.what, c.code)) << c.what << " '" << c.word << "'";
        }
    }
}

TEST(ZebObjectTest, NameGettersReportTheCodesOfTheirTable) {
    ZebObject element;
    element.SetHAlign(3);
    element.SetVAlign(2);
    element.SetTracking(1);
    EXPECT_EQ(element.GetHAlignName().ToStdString(), "center");
    EXPECT_EQ(element.GetVAlignName().ToStdString(), "bottom");
    EXPECT_EQ(element.GetTrackingName().ToStdString(), "rectangle");
    // Numeric setters take codes outside the table, here 7 and 0. The name is then empty, and no
    // default word stands in for it.
    element.SetHAlign(7);
    element.SetTracking(0);
    EXPECT_TRUE(element.GetHAlignName().IsEmpty());
    EXPECT_TRUE(element.GetTrackingName().IsEmpty());
}

// An empty target type of its own, so that a stored handle can be asked for this exact type with
// As.
class CompiledFunction final : public ZebScriptHandle::Target {};

TEST(ZebObjectTest, ActionsAreStoredPerTriggerWithCase) {
    ZebObject element;
    EXPECT_FALSE(element.HasAction("onMouseDown"));
    // Asking for a trigger that was never set gives a default action: no script, an interval of -1
    // and nothing to run.
    const ZebAction none = element.GetAction("onMouseDown");
    EXPECT_TRUE(none.script.IsEmpty());
    EXPECT_EQ(none.interval, -1.0f);
    EXPECT_FALSE(none.IsRunnable());

    element.SetActionScript("onMouseDown", "first();", "main.js", 3);
    // The same trigger again replaces the first script, while the lower-case spelling on the next
    // line makes a second, separate entry.
    element.SetActionScript("onMouseDown", "second();", "", 0);
    element.SetActionScript("onmousedown", "lower();", "", 0);
    EXPECT_EQ(element.GetAction("onMouseDown").script.ToStdString(), "second();");
    EXPECT_EQ(element.GetAction("onmousedown").script.ToStdString(), "lower();");
    EXPECT_FALSE(element.HasAction("ONMOUSEDOWN"));
}

TEST(ZebObjectTest, SetActionKeepsEveryFieldIncludingTheCompiledFunction) {
    ZebObject element;
    ZebAction action("onTimerFired", "", "timer.js", 12, 2.5f);
    action.extra = "note";
    // The script text is empty, so the function handle is the only thing that makes this action
    // runnable. It has to survive storing, or the trigger would have nothing to run.
    action.function = ZebScriptHandle(std::make_shared<CompiledFunction>());
    EXPECT_TRUE(action.IsRunnable());  // a function alone is enough to run
    element.SetAction("onTimerFired", action);

    const ZebAction stored = element.GetAction("onTimerFired");
    EXPECT_EQ(stored.trigger.ToStdString(), "onTimerFired");
    EXPECT_EQ(stored.file.ToStdString(), "timer.js");
    EXPECT_EQ(stored.line, 12);
    EXPECT_EQ(stored.interval, 2.5f);
    EXPECT_EQ(stored.extra.ToStdString(), "note");
    EXPECT_TRUE(stored.function == action.function);
    EXPECT_NE(stored.function.As<CompiledFunction>(), nullptr);
}

TEST(ZebObjectTest, ElementsWithoutWindowGiveNoAnimation) {
    ZebObject element;
    // Callers must expect null here, since a fade or a move on a plain element has no window to
    // act on.
    EXPECT_EQ(element.Fade(0, 500, 0), nullptr);
    EXPECT_EQ(element.MoveTo(10, 20, 500, 1), nullptr);
}

}  // namespace
