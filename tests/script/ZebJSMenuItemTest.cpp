// The MenuItem class: its properties against the item element, the constructor, and the life of an
// item that an element's context menu lists.
#include "script/ZebJSMenuItem.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ScriptTestSupport.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSImage.h"
#include "script/ZebJSWindow.h"

namespace {

using script_test::ScriptTest;

class ZebJSMenuItemTest : public ScriptTest {};

TEST_F(ZebJSMenuItemTest, PropertiesGoToTheItemAndReadBackFromIt) {
    ASSERT_TRUE(Run("var m = new MenuItem();"));
    // The pointer is borrowed from the object in m and stays good while that global holds it.
    ZebObjContextMenuItem* item = NativeOf<ZebJSMenuItem>("m");
    ASSERT_NE(item, nullptr);
    // A new item names itself with a fixed word and three digits, as in ContextMenuItem007.
    EXPECT_TRUE(std::regex_match(Eval("m.name"), std::regex("ContextMenuItem\\d{3}")));
    EXPECT_EQ(Eval("m.name"), item->GetName().ToStdString());
    // Empty title, enabled, unchecked, empty handler: join() shows the empty texts as nothing,
    // hence the leading and trailing commas. Flags read back as 1 and 0, not as booleans.
    EXPECT_EQ(Eval("[m.title, m.enabled, m.checked, m.onSelect].join()"), ",1,0,");
    struct Row {
        const char* write;
        const char* read;
        const char* value;
    };
    // Flags are converted by truth, not cut to an integer: 0.7 gives 1, the text '2' gives 1 and
    // null gives 0. The write to the name runs without an error but changes nothing.
    const Row rows[] = {
        {"m.title = 'Refresh'", "m.title", "Refresh"},
        {"m.title = 7", "m.title", "7"},
        {"m.enabled = false", "m.enabled", "0"},
        {"m.enabled = '2'", "m.enabled", "1"},
        {"m.checked = 0.7", "m.checked", "1"},
        {"m.checked = null", "m.checked", "0"},
        {"m.onSelect = 'refresh()'", "m.onSelect", "refresh()"},
        {"m.name = 'other'", "m.name", item->GetName().c_str()},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Run(row.write)) << row.write;
        EXPECT_EQ(Eval(row.read), row.value) << row.write;
    }
    // The item holds what the last row for each property left: the title 7 replaced "Refresh", '2'
    // enabled the item again and null unchecked it.
    EXPECT_EQ(item->GetTitle(), "7");
    EXPECT_TRUE(item->IsEnabled());
    EXPECT_FALSE(item->IsChecked());
    // A handler given as text is stored as that text; a function assigned later replaces it and
    // reads back as its source.
    EXPECT_EQ(item->GetAction(QZString("onSelect")).script, "refresh()");

    ASSERT_TRUE(Run("var picked = 0; m.onSelect = function () { picked++; };"));
    // The event is triggered from C++ as a menu choice would be, and the counter shows that the
    // function ran once.
    EXPECT_TRUE(ZebWidgetRuntime::Instance().TriggerEvent(item, QZString("onSelect"), false));
    EXPECT_EQ(Eval("picked"), "1");
    EXPECT_EQ(Eval("m.onSelect"), "function () { picked++; }");
}

TEST_F(ZebJSMenuItemTest, AnItemListedByAnImageOrAWindowLivesAsLongAsItsOwner) {
    // Both items lose their variables when their functions return; the first has an owner that
    // lists it, the second has none.
    ASSERT_TRUE(
        Run("var img = makeImage(); (function () { var m = new MenuItem(); m.title = 'kept'; "
            "img.contextMenuItems "
            "= [m]; })(); (function () { new MenuItem(); })();"));
    ZebViewElement* image = NativeOf<ZebJSImage>("img");
    ASSERT_EQ(image->GetContextMenuItems().size(), 1u);
    EXPECT_EQ(image->GetContextMenuItems()[0]->GetTitle(), "kept");
    // The explicit collection comes while the item is still listed, then an empty array lets it
    // go, just as null would.
    ASSERT_TRUE(Run("gcNow(); img.contextMenuItems = [];"));
    EXPECT_TRUE(image->GetContextMenuItems().empty());

    // A window keeps the items of its own menu the same way.
    ASSERT_TRUE(
        Run("var win = makeWindow(); (function () { var m = new MenuItem(); m.title = 'win'; "
            "win.contextMenuItems = m; })();"));
    // The window was given a single item instead of an array. It is taken as a list of one and
    // reads back as the item itself, which is why its title is reachable without an index.
    ZebObjWindow* window = NativeOf<ZebJSWindow>("win");
    ASSERT_EQ(window->GetContextMenuItems().size(), 1u);
    EXPECT_EQ(window->GetContextMenuItems()[0]->GetTitle(), "win");
    EXPECT_EQ(Eval("win.contextMenuItems.title"), "win");
}

TEST_F(ZebJSMenuItemTest, UndeclaredPropertiesAreRefusedWithTheItemLabel) {
    ASSERT_TRUE(Run("var m = new MenuItem();"));
    // A misspelt property fails the run instead of quietly creating a new property, and leaves
    // exactly one error in the log.
    EXPECT_FALSE(Run("m.tilte = 'x';"));
    ASSERT_EQ(log.Of("script error").size(), 1u);
    EXPECT_NE(log.Of("script error")[0].find("'tilte' is not a ContextMenuItem object attribute"),
              std::string::npos);
    // Called without new, the constructor still makes a bound item.
    EXPECT_EQ(Eval("MenuItem().title = 'plain', typeof MenuItem().enabled"), "number");
}

}  // namespace
