// What the readers of windows, images, texts, text areas and context menus make from their
// fixtures: element objects with their views in the windows they belong to, and script objects.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebObjImage.h"
#include "core/ZebObjText.h"
#include "core/ZebObjTextArea.h"
#include "core/ZebObjWindow.h"
#include "core/ZebWidgetLoader.h"
#include "render/QZWidgetWindow.h"
#include "script/ZebJSImage.h"
#include "script/ZebJSMenuItem.h"
#include "script/ZebJSText.h"
#include "script/ZebJSTextArea.h"
#include "script/ZebJSWindow.h"

namespace {

using loader_test::FixturesFolder;
using loader_test::LoaderTest;

std::string Text(const QZString& text) { return text.ToStdString(); }

// Adds one helper to the shared loader fixture: it turns the views of a window into a list of
// names, so that a test can compare which views joined the window, and in what order, in a single
// expectation.
class ZebWidgetLoaderViewsTest : public LoaderTest {
protected:
    // The names of the views that show in the window, in z-order.
    std::vector<std::string> ViewsOf(const ZebWindowElement* window) {
        // A multimap, because several views may have the same z-order and a plain map would keep
        // only one of them. Views with equal keys stay in the order in which
        // CollectObjectsOfWindow inserted them.
        std::multimap<int, ZebViewElement*> views;
        Runtime().CollectObjectsOfWindow(window, views);
        std::vector<std::string> names;
        for (const auto& [zOrder, view] : views) names.push_back(Text(view->GetName()));
        return names;
    }
};

// Loads one description with two windows and checks that settings, actions and views each end up
// on the right one.
TEST_F(ZebWidgetLoaderViewsTest, WindowsTakeTheirSettingsActionsAndViews) {
    ASSERT_EQ(Load("window.zeb"), ZebWidgetLoader::kLoaded);
    // The static_cast is not checked at run time, so the script class asked for in NativeOf and
    // the element class in the cast have to belong together.
    auto* main = static_cast<ZebObjWindow*>(NativeOf<ZebJSWindow>("main"));
    auto* second = static_cast<ZebObjWindow*>(NativeOf<ZebJSWindow>("second"));
    // Both pointers are used without further checks from here on, so a missing window has to end
    // the test at this point.
    ASSERT_TRUE(main && second);
    EXPECT_EQ(Runtime().GetMainWindow(), main);
    EXPECT_EQ(Text(main->GetTitle()), "Clock");
    // RenderIfDirty and IsLocked are called through the concrete window class, hence the
    // dynamic_cast. It gives null if the window has some other implementation, and the assertion
    // then stops the test before the first use.
    auto* widgetWindow = dynamic_cast<QZWidgetWindow*>(main->GetWidgetWindow());
    ASSERT_NE(widgetWindow, nullptr);
    widgetWindow->RenderIfDirty();  // geometry reaches the native window when it renders
    EXPECT_EQ(main->GetHOffset(), 10);
    EXPECT_EQ(main->GetVOffset(), 20);
    EXPECT_EQ(main->GetWidth(), 200);
    EXPECT_EQ(main->GetHeight(), 100);
    EXPECT_EQ(main->GetOpacity(), 127);
    EXPECT_FALSE(main->GetShadow());
    EXPECT_TRUE(main->GetVisible());
    EXPECT_EQ(Text(main->GetLevelName()), "topMost");
    EXPECT_EQ(main->GetHAlign(), ZebObject::kAlignCenter);
    EXPECT_TRUE(widgetWindow->IsLocked());
    EXPECT_EQ(Text(main->GetAction(QZString("onMouseDown")).script), "down();");
    EXPECT_EQ(Text(main->GetAction(QZString("onFirstDisplay")).script), "first();");
    EXPECT_EQ(Text(second->GetLevelName()), "below");
    EXPECT_FALSE(second->GetVisible());

    // Views inside a window join it; inside a window only "textarea" is a text area.
    EXPECT_EQ(ViewsOf(main), (std::vector<std::string>{"face", "label", "note"}));
    // The second window is hidden, yet its caption is listed: belonging to a window does not
    // depend on whether that window is visible.
    EXPECT_EQ(ViewsOf(second), (std::vector<std::string>{"caption"}));
    // In script, typeof of an undeclared name gives "undefined" instead of throwing, so one
    // expression can test names that exist and names that do not. The four results are joined
    // without separators, in the order of the names.
    EXPECT_EQ(Eval("typeof notHere + typeof face + typeof label + typeof note"),
              "undefinedobjectobjectobject");
    auto* caption = static_cast<ZebObjText*>(NativeOf<ZebJSText>("caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(Text(caption->GetText()), "Second window");
}

// One image carries a value for nearly every setting, while the others in the fixture show how an
// image finds its window and what happens to names that cannot be used.
TEST_F(ZebWidgetLoaderViewsTest, ImagesApplyEverySettingAndFindTheirWindow) {
    ASSERT_EQ(Load("images.zeb"), ZebWidgetLoader::kLoaded);
    auto* logo = static_cast<ZebObjImage*>(NativeOf<ZebJSImage>("logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(Text(logo->GetSrc()), "images/dot.png");  // the backslash separates folders
    // The source width is the picture's own, 4, and stays separate from the width of 30 that the
    // element was given.
    EXPECT_EQ(logo->GetSrcWidth(), 4);                  // the picture was read
    EXPECT_EQ(logo->GetHOffset(), 1);
    EXPECT_EQ(logo->GetVOffset(), 2);
    EXPECT_EQ(logo->GetWidth(), 30);
    EXPECT_EQ(logo->GetHeight(), 40);
    EXPECT_EQ(logo->GetOpacity(), 255);
    EXPECT_FLOAT_EQ(logo->GetRotation(), 45.5f);
    EXPECT_EQ(logo->GetHRegistrationPoint(), 3);
    EXPECT_EQ(logo->GetVRegistrationPoint(), 4);
    EXPECT_EQ(logo->GetHAlign(), ZebObject::kAlignRight);  // from "alignment"
    EXPECT_EQ(logo->GetVAlign(), ZebObject::kAlignBottom);
    EXPECT_EQ(logo->GetZOrder(), 7);
    EXPECT_FALSE(logo->GetUseFileIcon());
    EXPECT_EQ(logo->GetTracking(), ZebObject::kTrackRectangle);
    EXPECT_EQ(Text(logo->GetFillModeName()), "tile");
    EXPECT_EQ(Text(logo->GetTileOriginName()), "bottomRight");
    EXPECT_EQ(Text(logo->GetClipRect()), "0, 0, 10, 10");
    EXPECT_EQ(Text(logo->GetColorize()), "#FF0000");
    // Only the presence of a tint is checked here, not its components.
    EXPECT_FALSE(logo->GetHSLTinting().IsEmpty());
    EXPECT_EQ(Text(logo->GetTooltip()), "The logo");
    EXPECT_EQ(Text(logo->GetAction(QZString("onMouseUp")).script), "up();");
    EXPECT_EQ(Text(logo->GetAction(QZString("onDragDrop")).script), "dropped();");

    // Element actions: a file's text from its line 1; inline text decoded once more.
    auto* loose = static_cast<ZebObjImage*>(NativeOf<ZebJSImage>("loose"));
    ASSERT_NE(loose, nullptr);
    const ZebAction down = loose->GetAction(QZString("onMouseDown"));
    // Script, file and line are joined with bars so that one comparison covers the whole origin of
    // the action. The newline after "tick();" shows that the script file's text is kept to its
    // last character.
    EXPECT_EQ(Text(down.script) + "|" + Text(down.file) + "|" + std::to_string(down.line),
              "tick();\n|" + FixturesFolder() + "scripts/tick.js|1");
    // An inline action names the description itself as its file, with the line in that
    // description, here 11. Errors in the script can then be traced to the right place. The "<"
    // has to arrive as a plain character for the script to parse.
    const ZebAction exit = loose->GetAction(QZString("onMouseExit"));
    EXPECT_EQ(Text(exit.script) + "|" + Text(exit.file) + "|" + std::to_string(exit.line),
              "if (a < b) x();|" + FixturesFolder() + "images.zeb|11");

    ZebWindowElement* main = nullptr;
    ZebWindowElement* other = nullptr;
    // FindWindow reports success by its return value and hands the window over through the
    // reference, so both calls must succeed before the pointers are used.
    ASSERT_TRUE(Runtime().FindWindow(QZString("main"), main));
    ASSERT_TRUE(Runtime().FindWindow(QZString("other"), other));
    // "early" came before its window and joined the main window at the end, as "loose" did; the
    // duplicate "logo" and "capital" were not made; "inner" belongs to the window around it.
    std::vector<std::string> inMain = ViewsOf(main);
    // Only membership matters here, so the names are sorted first. Otherwise the result would also
    // depend on the z-orders, such as the 7 of "logo".
    std::sort(inMain.begin(), inMain.end());
    // The exact list also covers the refused duplicate, since a second "logo" element in this
    // window would appear as a fourth entry.
    EXPECT_EQ(inMain, (std::vector<std::string>{"early", "logo", "loose"}));
    EXPECT_EQ(ViewsOf(other), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(Eval("typeof capital"), "undefined");
    EXPECT_EQ(static_cast<ZebObjImage*>(NativeOf<ZebJSImage>("logo")), logo);
}

TEST_F(ZebWidgetLoaderViewsTest, TextsApplyEachSettingAsItIsRead) {
    ASSERT_EQ(Load("texts.zeb"), ZebWidgetLoader::kLoaded);
    auto* clock = static_cast<ZebObjText*>(NativeOf<ZebJSText>("clock"));
    auto* fromData = static_cast<ZebObjText*>(NativeOf<ZebJSText>("fromData"));
    auto* spinner = static_cast<ZebObjText*>(NativeOf<ZebJSText>("spinner"));
    // All three texts are needed below, so one missing element ends the test instead of leading to
    // a null dereference.
    ASSERT_TRUE(clock && fromData && spinner);
    EXPECT_EQ(Text(clock->GetText()), "12:00");  // its own text, without "data"
    EXPECT_EQ(clock->GetHOffset(), 10);
    EXPECT_EQ(clock->GetVOffset(), 20);
    EXPECT_EQ(clock->GetWidth(), 100);
    EXPECT_EQ(clock->GetHeight(), 30);
    EXPECT_EQ(clock->GetSize(), 14);
    EXPECT_EQ(Text(clock->GetFont()), "Arial");
    EXPECT_EQ(Text(clock->GetColor()), "#336699");  // from "colour"
    EXPECT_EQ(Text(clock->GetBgColor()), "#000000");
    EXPECT_EQ(clock->GetBgOpacity(), 127);
    EXPECT_EQ(clock->GetZOrder(), 3);
    EXPECT_EQ(clock->GetOpacity(), 200);
    EXPECT_EQ(clock->GetHAlign(), ZebObject::kAlignCenter);
    EXPECT_EQ(Text(clock->GetStyleName()), "bold");
    EXPECT_EQ(Text(clock->GetScrollingName()), "autoLeft");
    EXPECT_EQ(clock->GetTracking(), ZebObject::kTrackRectangle);
    EXPECT_EQ(Text(clock->GetTruncationName()), "end");
    EXPECT_EQ(Text(clock->GetTooltip()), "Time");
    EXPECT_EQ(Text(clock->GetAction(QZString("onMouseDown")).script), "tick();");
    EXPECT_EQ(Text(fromData->GetText()), "From data");
    EXPECT_EQ(Text(spinner->GetScrollingName()), "off");
    ZebWindowElement* main = nullptr;
    ASSERT_TRUE(Runtime().FindWindow(QZString("main"), main));
    // Left unsorted on purpose, to check the z-order. "clock" has 3, so "fromData" must lie at 3
    // or below and "spinner" at 3 or above.
    EXPECT_EQ(ViewsOf(main), (std::vector<std::string>{"fromData", "clock", "spinner"}));
}

TEST_F(ZebWidgetLoaderViewsTest, TextAreasReadTheirSettingsButNotTheirText) {
    ASSERT_EQ(Load("textareas.zeb"), ZebWidgetLoader::kLoaded);
    auto* note = static_cast<ZebObjTextArea*>(NativeOf<ZebJSTextArea>("note"));
    ASSERT_NE(note, nullptr);
    // Equality with the combined flags means that both bits are set and no other style bit is.
    EXPECT_EQ(note->GetStyleFlags(), ZebObjTextArea::kStyleBold | ZebObjTextArea::kStyleItalic);
    EXPECT_FALSE(note->GetSpellcheck());
    EXPECT_EQ(note->GetHAlign(), ZebObject::kAlignRight);
    EXPECT_EQ(note->GetVAlign(), ZebObject::kAlignVCenter);
    EXPECT_EQ(Text(note->GetAction(QZString("onKeyPress")).script), "key();");
    // These settings are checked only if the text area has a view. The style, spellcheck,
    // alignment and action expectations above hold without one, so the test can still pass where
    // no view was made.
    if (note->GetTextAreaView() != nullptr) {
        EXPECT_EQ(Text(note->GetText()), "Hello");
        EXPECT_EQ(Text(note->GetFont()), "Courier New");
        EXPECT_EQ(note->GetSize(), 12);
        EXPECT_TRUE(note->GetEditable());
        EXPECT_FALSE(note->GetScrollbar());
    }
    ZebWindowElement* main = nullptr;
    ASSERT_TRUE(Runtime().FindWindow(QZString("main"), main));
    EXPECT_EQ(ViewsOf(main), (std::vector<std::string>{"note", "top", "lower"}));
    EXPECT_EQ(Eval("typeof notRead"), "undefined");
}

// Checks the menu items of a window and of an image, and which of those items a script can reach
// by name.
TEST_F(ZebWidgetLoaderViewsTest, ContextMenusCollectTheirItems) {
    ASSERT_EQ(Load("context-menu.zeb"), ZebWidgetLoader::kLoaded);
    ZebWindowElement* main = nullptr;
    ASSERT_TRUE(Runtime().FindWindow(QZString("main"), main));
    // Each item becomes one string of name, title, state, an optional ":checked" and the onSelect
    // script. An item with an empty script therefore ends in a colon, as "sep:-:off:" does, while
    // a checked one reads "check:Check:on:checked:toggle();".
    std::vector<std::string> items;
    for (const ZebObjContextMenuItem* item : main->GetContextMenuItems()) {
        items.push_back(Text(item->GetName()) + ":" + Text(item->GetTitle()) + ":" +
                        (item->IsEnabled() ? "on" : "off") + (item->IsChecked() ? ":checked" : "") + ":" +
                        Text(item->GetAction(QZString("onSelect")).script));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"refresh:Refresh:on:refresh();", "sep:-:off:",
                                               "check:Check:on:checked:toggle();", "pic:Clash:on:"}));
    // The image keeps the script name "pic" although a menu item has the same name. That item is
    // the clashing one, listed above as "pic:Clash:on:".
    auto* pic = static_cast<ZebObjImage*>(NativeOf<ZebJSImage>("pic"));
    ASSERT_NE(pic, nullptr);
    // The size is asserted before the first item is indexed, because an empty list would make that
    // access invalid.
    ASSERT_EQ(pic->GetContextMenuItems().size(), 1u);  // only the first contextMenuItems counts
    EXPECT_EQ(Text(pic->GetContextMenuItems()[0]->GetName()), "zoom");
    // Items with valid new names have script objects; the clashing one has none but still shows.
    EXPECT_EQ(NativeOf<ZebJSMenuItem>("refresh"), main->GetContextMenuItems()[0]);
    // Comparing pointers shows that the script object stands for the very item in the menu, not
    // for a copy, so a change made by script reaches what the menu shows.
    EXPECT_EQ(NativeOf<ZebJSMenuItem>("zoom"), pic->GetContextMenuItems()[0]);
    EXPECT_EQ(Eval("typeof second"), "undefined");
}

// The actions stand both before and after the windows in this text, so the result must not depend
// on where in the description a global action is read.
TEST_F(ZebWidgetLoaderViewsTest, TheMainWindowTakesTheGlobalMouseAndKeyActions) {
    ASSERT_EQ(
        LoadText("<widget><action trigger=\"onMouseDown\">g();</action>"
                 "<window name=\"w\" onMouseUp=\"own();\"/><window name=\"v\"/>"
                 "<action trigger=\"onMouseUp\">g2();</action><action trigger=\"onKeyDown\">k();</action>"
                 "<action trigger=\"onLoad\">load();</action></widget>"),
        ZebWidgetLoader::kLoaded);
    // Two windows are declared, and the first one, "w", is the main window that receives the
    // actions.
    ZebWindowElement* main = Runtime().GetMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Text(main->GetName()), "w");
    EXPECT_EQ(Text(main->GetAction(QZString("onMouseDown")).script), "g();");
    EXPECT_EQ(Text(main->GetAction(QZString("onMouseUp")).script), "own();");  // its own stays
    EXPECT_EQ(Text(main->GetAction(QZString("onKeyDown")).script), "k();");
    ZebAction action;
    // The action was moved rather than copied. If it were still global as well, the same handler
    // would be registered in two places.
    EXPECT_FALSE(Runtime().GetGlobalAction(QZString("onMouseDown"), action));
    // The global onMouseUp is gone too, although the window kept its own "own();". A global action
    // that loses to the window's own is dropped, so "g2();" is left in neither place.
    EXPECT_FALSE(Runtime().GetGlobalAction(QZString("onMouseUp"), action));
    // onLoad is neither a mouse nor a key action, so it stays global and can still be looked up
    // there.
    EXPECT_TRUE(Runtime().GetGlobalAction(QZString("onLoad"), action));
}

}  // namespace
