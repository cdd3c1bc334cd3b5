// The Window class on real widget windows: the constructor's name rule, the main window and the
// built-in window preferences, its own properties, moveTo and recalcShadow, and the life of a window
// that images refer to.
#include "script/ZebJSWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RenderedScriptTest.h"
#include "core/ZebPreference.h"
#include "core/ZebPreferences.h"
#include "core/ZebWidgetRuntime.h"
#include "render/QZWidgetWindow.h"
#include "script/ZebJSImage.h"

namespace {

// Whether an element of the widget bears the name (script-made elements are not recorded ones).
bool IsListed(const std::string& name) {
    // IsNameUsed needs somewhere to put a message, but just its yes or no matters here.
    QZString message;
    return ZebWidgetRuntime::Instance().IsNameUsed(QZString(name.c_str()), message);
}

class ZebJSWindowTest : public script_test::RenderedScriptTest {
protected:
    // An empty name gives new Window() with no argument, and main gives new Window('main'). The
    // name goes between the quotes unescaped, so it must hold no quote or backslash. A failed run
    // is reported with EXPECT, since ASSERT cannot be used in a function that returns a value.
    ZebObjWindow* Make(const char* variable, const char* name = "") {
        const std::string script = std::string("var ") + variable + " = new Window(" +
                                   (*name != '\0' ? "'" + std::string(name) + "'" : std::string()) + ");";
        EXPECT_TRUE(Run(script.c_str())) << script;
        return NativeOf<ZebJSWindow>(variable);
    }
};

TEST_F(ZebJSWindowTest, ABadNameIsLoggedWhereTheScriptBeganAndStopsIt) {
    EXPECT_FALSE(
        Run("var before = 1;\ntry { new Window('9lives'); } catch (e) { var caught = 1; }\nvar after = 1;",
            "widget/onLoad", "main.js", 7));
    ASSERT_EQ(log.Of("script error").size(), 1u);
    const script_test::LogLine& line = log.lines.back();
    EXPECT_EQ(line.text,
              "Error: '9lives' is not a valid name for an object.  Names must start with a letter and only "
              "letters, numbers and underscores are allowed");
    EXPECT_EQ(line.file, "widget/onLoad:main.js");
    EXPECT_EQ(line.line, 7);
    // before was assigned, but neither the catch block nor the last statement ran, so this failure
    // goes past the script's own try.
    EXPECT_EQ(Eval("[typeof before, typeof caught, typeof after].join()"), "number,undefined,undefined");
    EXPECT_EQ(ZebWidgetRuntime::Instance().GetMainWindow(), nullptr);  // nothing was registered
}

TEST_F(ZebJSWindowTest, TheFirstWindowIsTheMainOneAndATakenNameMovesAside) {
    ZebObjWindow* first = Make("a", "main");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ZebWidgetRuntime::Instance().GetMainWindow(), first);
    ASSERT_NE(QZWidgetWindow::Of(first), nullptr);
    ZebObjWindow* second = Make("b", "main");
    EXPECT_EQ(Eval("[a.name, b.name].join()"), "__main,main");  // the one registered before moves aside
    EXPECT_EQ(second->GetName(), "main");
    ZebObjWindow* unnamed = Make("c");
    // The generated name is checked by its prefix, then against the native element, so the test
    // does not depend on what follows the prefix.
    EXPECT_EQ(Eval("c.name").substr(0, 6), "window");
    EXPECT_EQ(Eval("c.name"), unnamed->GetName().ToStdString());
}

TEST_F(ZebJSWindowTest, TheWidgetsWindowPreferencesApplyToANewWindow) {
    ZebPreferenceSet& preferences = ZebWidgetRuntime::Instance().GetPreferences();
    // Ownership passes to the preference set, and the returned pointer is kept for the resets at
    // the end of the test.
    auto add = [&](const char* name, const char* value) {
        auto preference = std::make_unique<ZebPreference>();
        preference->SetName(QZString(name));
        preference->SetValue(QZString(value));
        return preferences.AddPreference(std::move(preference));
    };
    ZebPreference* opacity = add(kZebPrefWindowOpacity, "128");
    ZebPreference* level = add(kZebPrefWindowLevel, "floating");
    ZebPreference* lock = add(kZebPrefLockWindowPosition, "1");
    ZebObjWindow* window = Make("w");
    // These checks are EXPECT, which goes on after a failure, so the resets below are still
    // reached.
    EXPECT_EQ(window->GetOpacity(), 128);
    EXPECT_EQ(Eval("[w.opacity, w.level].join()"), "128,floating");
    EXPECT_TRUE(QZWidgetWindow::Of(window)->IsLocked());
    // Neutral again for whatever runs next in this process.
    opacity->SetValue(QZString("255"));
    level->SetValue(QZString("normal"));
    lock->SetValue(QZString("0"));
}

TEST_F(ZebJSWindowTest, PropertiesGoToTheElementAndItsWindow) {
    ZebObjWindow* window = Make("w");
    QZWidgetWindow* widgetWindow = QZWidgetWindow::Of(window);
    ASSERT_NE(widgetWindow, nullptr);
    struct Row {
        const char* write;
        const char* read;
        const char* value;
    };
    // One window takes the rows in order. 'desktop' reads back as below, and 'sky' gives normal
    // although the level before it was topMost, so an unknown word resets the level instead of
    // keeping it. A false shadow reads back as 0, and a function handler as its source text.
    const Row rows[] = {
        {"w.title = 'Weather'", "w.title", "Weather"},
        {"w.shadow = false", "w.shadow", "0"},
        {"w.level = 'desktop'", "w.level", "below"},
        {"w.level = 'topMost'", "w.level", "topMost"},
        {"w.level = 'sky'", "w.level", "normal"},
        {"w.locked = 'yes'", "w.locked", "yes"},  // the value assigned; 'yes' converts to 0
        {"w.onFirstDisplay = function shown() { return 1; }", "w.onFirstDisplay",
         "function shown() { return 1; }"},
        {"w.onGainFocus = 'gained()'", "w.onGainFocus", "gained()"},
        {"w.onLoseFocus = 'lost()'", "w.onLoseFocus", "lost()"},
        {"w.visible = 1", "w.visible", "1"},
        {"w.visible = 0", "w.visible", "0"},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Run(row.write)) << row.write;
        EXPECT_EQ(Eval(row.read), row.value) << row.write;
    }
    EXPECT_EQ(window->GetTitle(), "Weather");
    EXPECT_FALSE(window->GetShadow());
    // The script reads 'yes' from w.locked, yet the widget window stayed unlocked, because it goes
    // by the converted value.
    EXPECT_FALSE(widgetWindow->IsLocked());
    // Offsets reach the widget window, which takes them at its next render.
    ASSERT_TRUE(Run("w.hOffset = 40; w.vOffset = 50;"));
    EXPECT_EQ(widgetWindow->GetStoredX(), 40);
    EXPECT_EQ(widgetWindow->GetStoredY(), 50);
    // A handler given as a string is kept as script text, one given as a function as a function
    // value.
    EXPECT_EQ(window->GetAction(QZString("onGainFocus")).script, "gained()");
    EXPECT_FALSE(window->GetAction(QZString("onFirstDisplay")).function.IsNull());
    ASSERT_TRUE(Run("w.locked = 1;"));
    EXPECT_TRUE(widgetWindow->IsLocked());

    EXPECT_FALSE(Run("w.foo = 1;"));
    EXPECT_NE(log.Of("script error")
                  .back()
                  .find("'foo' is not a Window object attribute (check spelling and case)"),
              std::string::npos);
}

TEST_F(ZebJSWindowTest, MoveToMovesTheWindowOverItsTimeAndRecalcShadowRedraws) {
    ZebObjWindow* window = Make("w");
    ASSERT_TRUE(Run("w.hOffset = 10; w.vOffset = 10;"));
    // A time of 2 sleeps 200, and 200.9 is cut to 200 where rounding would give 201.
    EXPECT_EQ(SleptDuring("var r = w.moveTo(100, 200.9, 2);"), 200);
    EXPECT_EQ(Eval("r"), "0");
    EXPECT_EQ(Eval("[w.hOffset, w.vOffset].join()"), "100,200");
    EXPECT_EQ(window->GetHOffset(), 100);
    EXPECT_EQ(Eval("w.moveTo(5)"), "null");
    // Earlier steps may have redrawn already, so the test compares counts around the call.
    const int before = redraws.runs;
    EXPECT_EQ(Eval("w.recalcShadow()"), "undefined");
    EXPECT_EQ(redraws.runs, before + 1);
}

TEST_F(ZebJSWindowTest, AWindowLivesWhileAnImageInItDoesAndGoesWithIt) {
    // w is local to the function, so once that returns the script reaches the window only through
    // img. The name is copied out because the later lookups go by it.
    ASSERT_TRUE(
        Run("var img; var windowName; (function () { var w = new Window(); windowName = w.name;"
            "img = new Image(w); img.window = w; })();"));
    const std::string windowName = Eval("windowName");
    EXPECT_TRUE(IsListed(windowName));
    ZebWindowElement* found = nullptr;
    EXPECT_TRUE(ZebWidgetRuntime::Instance().FindWindow(QZString(windowName.c_str()), found));
    // Dropping the image releases the window too, and at once: the test asks for no garbage
    // collection before it checks that the name, the lookup and the main window are gone.
    ASSERT_TRUE(Run("img = null;"));
    EXPECT_FALSE(IsListed(windowName));
    EXPECT_FALSE(ZebWidgetRuntime::Instance().FindWindow(QZString(windowName.c_str()), found));
    EXPECT_EQ(ZebWidgetRuntime::Instance().GetMainWindow(), nullptr);
}

}  // namespace
