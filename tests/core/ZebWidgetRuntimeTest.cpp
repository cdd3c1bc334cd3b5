/*
 * Exercises the widget runtime as owner of windows, views, hot keys, about boxes and preference
 * groups, and as the place where events find their actions. Tests hand elements over as unique
 * pointers and keep raw pointers to inspect them, which stay usable only until the runtime deletes
 * the element; after that they ask by name whether it was deleted. Recording runners, log captures
 * and the fake hot key backend are set up before the runtime or the calls they observe. Several
 * tests depend on the order of their steps, because names, z-orders and main window status follow
 * registration order.
 */
#include "core/ZebWidgetRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ElementTestSupport.h"
#include "FakeHotKeyBackend.h"
#include "RuntimeTestSupport.h"
#include "core/ZebHotKeyRegistry.h"
#include "core/ZebLog.h"
#include "core/ZebObjContextMenuItem.h"

namespace {

using runtime_test::FakeView;
using runtime_test::FakeWindow;
using runtime_test::WasDeleted;

// Registers a fake window and returns it (still owned by the runtime).
FakeWindow* AddWindow(ZebWidgetRuntime& runtime, const char* name) {
    // The raw pointer has to be read before the move, because the moved-from unique_ptr is empty
    // afterwards.
    auto window = std::make_unique<FakeWindow>();
    FakeWindow* raw = window.get();
    EXPECT_TRUE(runtime.RegisterWindow(QZString(name), std::move(window)));
    return raw;
}

// The z-order is set before registration, since registering is what gives an element still at
// kUnset the next counter value. A value passed in here, such as 40, is kept.
FakeView* AddImage(ZebWidgetRuntime& runtime, const char* name, int zOrder = ZebObject::kUnset) {
    auto image = std::make_unique<FakeView>();
    image->SetZOrder(zOrder);
    FakeView* raw = image.get();
    EXPECT_TRUE(runtime.RegisterImage(QZString(name), std::move(image)));
    return raw;
}

// Folds the found flag and the out parameter into one pointer, null for an unknown name, so that a
// test can compare the result directly with what AddWindow returned.
ZebWindowElement* Window(const ZebWidgetRuntime& runtime, const char* name) {
    ZebWindowElement* window = nullptr;
    return runtime.FindWindow(QZString(name), window) ? window : nullptr;
}

// The number a default name ends in ("image007" -> 7), after checking its form.
int DefaultNameNumber(const std::string& name, const char* prefix) {
    // regex_match has to cover the whole string, so exactly three digits must follow the prefix.
    // stoi reads in base ten, so leading zeros do no harm.
    EXPECT_TRUE(std::regex_match(name, std::regex(std::string(prefix) + "[0-9]{3}"))) << name;
    return std::stoi(name.substr(std::string(prefix).size()));
}

class ZebWidgetRuntimeTest : public runtime_test::RuntimeTest {};

// Builds an action that carries nothing but its script. The last argument is the interval;
// GlobalActionIntervals reads this same -1 back.
ZebAction Script(const char* text) { return ZebAction(QZString(), QZString(text), QZString(), 0, -1.0f); }

TEST_F(ZebWidgetRuntimeTest, ThreeWindowsOfOneNameAllStayReachableAndOwned) {
    // Declared outside the block so that it outlives the runtime and also sees lines logged while
    // the runtime is destroyed.
    elements_test::LogCapture log;
    {
        ZebWidgetRuntime runtime;
        FakeWindow* first = AddWindow(runtime, "main");
        // Validation only reports the reuse. The next AddWindow with the same name still succeeds,
        // and registering logs nothing itself, which is why a single error is expected at the end.
        EXPECT_FALSE(runtime.ValidateObjectName(QZString("main"), QZString("w.zeb"), 3, true));
        FakeWindow* second = AddWindow(runtime, "main");
        FakeWindow* third = AddWindow(runtime, "MAIN");

        // The second step-aside finds "__main" taken and goes one prefix further.
        EXPECT_EQ(Window(runtime, "main"), third);
        // The newest window gets the plain name and the earlier holder steps aside. The second
        // "main" moves the first window to "__main"; "MAIN" then moves the second one, which finds
        // that name taken and lands on "____main".
        EXPECT_EQ(Window(runtime, "__main"), first);
        EXPECT_EQ(first->GetName().ToStdString(), "__main");
        EXPECT_EQ(Window(runtime, "____main"), second);
        // The new name is built from the newcomer's spelling: this window was registered as "main"
        // but was pushed aside by "MAIN".
        EXPECT_EQ(second->GetName().ToStdString(), "____MAIN");
        // Being the main window belongs to the first window registered, not to whoever holds the
        // name "main" now.
        EXPECT_EQ(runtime.GetMainWindow(), first);
        EXPECT_TRUE(first->markedMain);
        EXPECT_FALSE(second->markedMain);
        // This name stays as it was at registration, although GetName() has become "__main" by
        // now.
        EXPECT_EQ(first->widgetWindowName, "main");
        EXPECT_EQ(third->widgetWindowName, "MAIN");
        std::vector<ZebWindowElement*> all;
        runtime.GetAllWindows(all);
        // The list follows the names, not the order of registration: an underscore sorts before
        // "m", which gives "____main", "__main", "main".
        EXPECT_EQ(all, (std::vector<ZebWindowElement*>{second, first, third}));

        // Removing each by the name it now has deletes exactly that one.
        EXPECT_TRUE(runtime.RemoveWindow(second->GetName()));
        EXPECT_TRUE(WasDeleted("____MAIN"));
        EXPECT_EQ(Window(runtime, "__main"), first);
        EXPECT_TRUE(runtime.RemoveWindow(QZString("__MAIN")));
        EXPECT_TRUE(WasDeleted("__main"));
        // Removing the main window leaves none. The role does not pass to the third window,
        // although that one still exists and is called "main".
        EXPECT_EQ(runtime.GetMainWindow(), nullptr);
        EXPECT_EQ(Window(runtime, "main"), third);
        EXPECT_FALSE(runtime.RemoveWindow(QZString("__main")));
        EXPECT_FALSE(runtime.RemoveWindow(QZString()));
    }
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0],
              "Error: the name 'main' is already used by a Window object.  Names must be unique");
    EXPECT_TRUE(runtime_test::LiveWindows().empty());
}

// A description of a few thousand windows of one name is small; each window that steps aside must
// cost one look, not one for every window before it (that took minutes). Each takes the first free
// prefixed name, also after a window below it went.
TEST_F(ZebWidgetRuntimeTest, ManyWindowsOfOneNameEachStepAsideOnce) {
    constexpr int kCount = 3000;
    ZebWidgetRuntime runtime;
    std::vector<FakeWindow*> windows;
    for (int i = 0; i < kCount; ++i) windows.push_back(AddWindow(runtime, "w"));
    // Gives the name a window has after stepping aside to the given depth, with two underscores
    // per step: prefixed(2) is "____w".
    auto prefixed = [](int depth) {
        std::string name;
        for (int i = 0; i < depth; ++i) name += "__";
        return name + "w";
    };
    EXPECT_EQ(Window(runtime, "w"), windows.back());
    // The window at index 0 steps aside when the one at index 1 arrives and takes depth 1, the
    // next takes depth 2, and so on. So depth d belongs to windows[d - 1], and the last of the
    // 3000 still holds the plain "w".
    for (int depth : {1, 2, kCount / 2, kCount - 1}) {
        EXPECT_EQ(Window(runtime, prefixed(depth).c_str()), windows[depth - 1]) << depth;
        EXPECT_EQ(windows[depth - 1]->GetName().ToStdString(), prefixed(depth));
    }
    std::vector<ZebWindowElement*> all;
    runtime.GetAllWindows(all);
    EXPECT_EQ(all.size(), static_cast<size_t>(kCount));

    // This frees depth 2 in the middle of the chain. The next newcomer pushes windows.back() off
    // "w" and into that gap. The one after it finds depths 1 to 2999 all taken, so the window it
    // displaces goes to depth 3000. The vector is not extended, so windows.back() still means the
    // last window from the loop.
    ASSERT_TRUE(runtime.RemoveWindow(QZString(prefixed(2).c_str())));
    AddWindow(runtime, "w");
    EXPECT_EQ(Window(runtime, prefixed(2).c_str()), windows.back());
    AddWindow(runtime, "w");
    EXPECT_EQ(Window(runtime, prefixed(kCount).c_str())->GetName().ToStdString(), prefixed(kCount));
}

TEST_F(ZebWidgetRuntimeTest, UnnamedWindowsTakeDefaultNamesAndOnlyTheFirstIsStoredAsMain) {
    ZebWidgetRuntime runtime;
    FakeWindow* first = AddWindow(runtime, "");
    FakeWindow* later = AddWindow(runtime, "");
    FakeWindow* named = AddWindow(runtime, "clock");
    const int n = DefaultNameNumber(first->GetName().ToStdString(), "window");
    // Where the numbering starts is not fixed, so only the step of one between two default names
    // is checked.
    EXPECT_EQ(DefaultNameNumber(later->GetName().ToStdString(), "window"), n + 1);
    // The first unnamed window is stored under a fixed name instead of its numbered default name.
    // The later unnamed one stays at "(unset)", while a window with a name of its own is stored
    // under that.
    EXPECT_EQ(first->widgetWindowName, ZebWidgetRuntime::kUnnamedMainWindowName);
    EXPECT_EQ(later->widgetWindowName, "(unset)");
    EXPECT_EQ(named->widgetWindowName, "clock");
    EXPECT_EQ(runtime.GetMainWindow(), first);
}

TEST_F(ZebWidgetRuntimeTest, ElementsWithoutZOrderShareOneCounterInRegistrationOrder) {
    ZebWidgetRuntime runtime;
    FakeView* a = AddImage(runtime, "");
    FakeWindow* window = AddWindow(runtime, "w");
    FakeView* fixed = AddImage(runtime, "fixed", 40);
    auto text = std::make_unique<FakeView>(ZebObject::kKindText);
    FakeView* textRaw = text.get();
    ASSERT_TRUE(runtime.RegisterText(QZString(), std::move(text)));
    FakeView* b = AddImage(runtime, "");

    // One counter serves all kinds: the image takes 0, the window 1, the text 2 and the second
    // image 3. The image with its own value of 40 uses up no number, so the next free one is 4.
    EXPECT_EQ(a->GetZOrder(), 0);
    EXPECT_EQ(window->GetZOrder(), 1);
    EXPECT_EQ(fixed->GetZOrder(), 40);
    EXPECT_EQ(textRaw->GetZOrder(), 2);
    EXPECT_EQ(b->GetZOrder(), 3);
    EXPECT_EQ(runtime.GetNextZOrder(), 4);
    const int n = DefaultNameNumber(a->GetName().ToStdString(), "image");
    // Default numbers are counted per kind: neither the unnamed text nor the named image
    // registered in between uses up an image number.
    EXPECT_EQ(DefaultNameNumber(b->GetName().ToStdString(), "image"), n + 1);
    DefaultNameNumber(textRaw->GetName().ToStdString(), "text");

    runtime.ResetLoadState();
    EXPECT_EQ(runtime.GetNextZOrder(), 0);
}

TEST_F(ZebWidgetRuntimeTest, DuplicateNamesAreRefusedWithoutCaseOrWidthAndTheRefusedElementLives) {
    ZebWidgetRuntime runtime;
    AddImage(runtime, "Clock");
    for (const char* duplicate : {"clock", "CLOCK", "\xEF\xBC\xA3lock" /* fullwidth C */}) {
        auto image = std::make_unique<FakeView>();
        FakeView* raw = image.get();
        // The unique_ptr is given away even when registration is refused. The runtime keeps the
        // refused element alive, and so raw may still be read on the next line.
        EXPECT_FALSE(runtime.RegisterImage(QZString(duplicate), std::move(image))) << duplicate;
        EXPECT_EQ(raw->GetName().ToStdString(), duplicate);  // still usable by its creator
    }
    EXPECT_TRUE(runtime.RegisterImage(QZString("Clocks"), std::make_unique<FakeView>()));
    // The same name in another kind's map is no conflict for registration.
    EXPECT_TRUE(runtime.RegisterText(QZString("clock"), std::make_unique<FakeView>(ZebObject::kKindText)));
    EXPECT_TRUE(
        runtime.RegisterTextArea(QZString("a"), std::make_unique<FakeView>(ZebObject::kKindTextArea)));
    EXPECT_FALSE(
        runtime.RegisterTextArea(QZString("A"), std::make_unique<FakeView>(ZebObject::kKindTextArea)));
    EXPECT_TRUE(runtime.RegisterHotKey(QZString("k"), std::make_unique<ZebObjHotKey>()));
    EXPECT_FALSE(runtime.RegisterHotKey(QZString("K"), std::make_unique<ZebObjHotKey>()));
    EXPECT_EQ(runtime.GetFirstAboutBox(), nullptr);
    auto aboutBox = std::make_unique<ZebObjAboutBox>();
    ZebObjAboutBox* aboutRaw = aboutBox.get();
    // Two empty names do not collide, because each about box is given a numbered default name of
    // its own.
    EXPECT_TRUE(runtime.RegisterAboutBox(QZString(), std::move(aboutBox)));
    EXPECT_TRUE(runtime.RegisterAboutBox(QZString(), std::make_unique<ZebObjAboutBox>()));
    EXPECT_EQ(runtime.GetFirstAboutBox(), aboutRaw);
    DefaultNameNumber(aboutRaw->GetName().ToStdString(), "aboutbox");

    // Removal ignores case, while the record of deleted names is compared with case. That tells
    // the registered "Clock" apart from the refused "clock".
    EXPECT_TRUE(runtime.RemoveImage(QZString("CLOCK")));
    EXPECT_TRUE(WasDeleted("Clock"));
    EXPECT_FALSE(WasDeleted("clock"));  // the refused ones live until the runtime goes
}

TEST_F(ZebWidgetRuntimeTest, DefaultTrackingReplacesTheElementsOwnWhenItIsAWord) {
    struct Case {
        const char* tracking;
        int expected;
    };
    // The words are matched with case: "Rect" is not recognised and leaves the image at opacity
    // tracking, just as an empty word does. Each case needs a fresh runtime so that an earlier
    // default cannot carry over.
    for (const Case& c : {Case{"rect", ZebObject::kTrackRectangle}, Case{"mask", ZebObject::kTrackMask},
                          Case{"Rect", ZebObject::kTrackOpacity}, Case{"", ZebObject::kTrackOpacity}}) {
        ZebWidgetRuntime runtime;
        runtime.SetDefaultTracking(QZString(c.tracking));
        FakeView* image = AddImage(runtime, "i");
        EXPECT_EQ(image->GetTracking(), c.expected) << c.tracking;
    }
}

TEST_F(ZebWidgetRuntimeTest, NameUseIsReportedByKindInSearchOrder) {
    ZebWidgetRuntime runtime;
    FakeWindow* window = AddWindow(runtime, "win");
    // The item is only lent to the window. Being declared after the runtime, it is destroyed
    // first, while the window still lists it.
    ZebObjContextMenuItem item;
    item.SetName(QZString("Refresh"));
    window->SetContextMenuItems({&item});
    ASSERT_TRUE(runtime.RegisterText(QZString("label"), std::make_unique<FakeView>(ZebObject::kKindText)));
    ASSERT_TRUE(
        runtime.RegisterTextArea(QZString("notes"), std::make_unique<FakeView>(ZebObject::kKindTextArea)));
    AddImage(runtime, "bg");
    ASSERT_TRUE(runtime.RegisterHotKey(QZString("key"), std::make_unique<ZebObjHotKey>()));
    ASSERT_TRUE(runtime.RegisterAboutBox(QZString("about"), std::make_unique<ZebObjAboutBox>()));

    struct Case {
        const char* name;
        const char* message;  // null: not used
    };
    // Messages repeat the name as it was asked for, not as it was registered: "WIN" is reported
    // for the window "win". Element names match without case, menu item names only exactly.
    const Case cases[] = {
        {"WIN", "the name 'WIN' is already used by a Window object"},
        {"Refresh", "the name 'Refresh' is already used by a Context Menu Item in an object called 'win'"},
        {"refresh", nullptr},  // item names keep their case
        {"Label", "the name 'Label' is already used by a Text object"},
        {"notes", "the name 'notes' is already used by a TextArea"},
        {"bg", "the name 'bg' is already used by an Image object"},
        {"key", "the name 'key' is already used by a HotKey"},
        {"about", "the name 'about' is already used by an AboutBox"},
        {"free", nullptr},
    };
    for (const Case& c : cases) {
        QZString message;
        const bool used = runtime.IsNameUsed(QZString(c.name), message);
        EXPECT_EQ(used, c.message != nullptr) << c.name;
        if (c.message != nullptr) {
            EXPECT_EQ(message.ToStdString(), c.message);
        }
    }
}

// The menu items that make a name used follow every change after registration: lists set later,
// items renamed or destroyed, elements removed or stepping aside for a window of their name. The
// element named is the first of its kind in map order, and kinds keep their search order.
TEST_F(ZebWidgetRuntimeTest, MenuItemNamesFollowTheElementsAndItemsAfterRegistration) {
    ZebWidgetRuntime runtime;
    // Cuts the message down to the quoted name of the element that holds the menu item, such as
    // 'zed'. A name used by an element itself has no such marker and comes back as the whole
    // message; an unused name gives "free".
    auto user = [&](const char* name) {
        QZString message;
        if (!runtime.IsNameUsed(QZString(name), message)) return std::string("free");
        const std::string text = message.ToStdString();
        const std::string marker = "in an object called ";
        const size_t at = text.find(marker);
        return at == std::string::npos ? text : text.substr(at + marker.size());
    };
    // Four separate items share the name "Go", one for each element. As the elements change, the
    // answer has to fall back from one holder to the next.
    ZebObjContextMenuItem zedItem, alphaItem, textItem, windowItem;
    for (ZebObjContextMenuItem* item : {&zedItem, &alphaItem, &textItem, &windowItem})
        item->SetName(QZString("Go"));

    auto zed = std::make_unique<FakeView>();
    // Here the items are set before registration, so registering has to pick them up. The elements
    // below get theirs afterwards, which takes the other path.
    zed->SetContextMenuItems({&zedItem});
    ASSERT_TRUE(runtime.RegisterImage(QZString("zed"), std::move(zed)));
    EXPECT_EQ(user("Go"), "'zed'");
    FakeView* alpha = AddImage(runtime, "alpha");
    // The same item is listed twice on purpose. When the list is emptied further down, both
    // entries must go, or "Go" would still be reported for 'alpha' instead of 'zed'.
    alpha->SetContextMenuItems({&alphaItem, &alphaItem});
    EXPECT_EQ(user("Go"), "'alpha'");  // before "zed" in the images' order
    auto text = std::make_unique<FakeView>(ZebObject::kKindText);
    FakeView* rawText = text.get();
    ASSERT_TRUE(runtime.RegisterText(QZString("label"), std::move(text)));
    rawText->SetContextMenuItems({&textItem});
    EXPECT_EQ(user("Go"), "'label'");  // texts come before images
    // Renaming an item that is already listed moves the use: "Go" falls back to the next holder,
    // 'alpha', and "Stop" now belongs to 'label'.
    textItem.SetName(QZString("Stop"));
    EXPECT_EQ(user("Go"), "'alpha'");
    EXPECT_EQ(user("Stop"), "'label'");
    rawText->SetContextMenuItems({});
    EXPECT_EQ(user("Stop"), "free");
    {
        // This item is destroyed at the end of the block while alpha still lists it. Its name must
        // become free at that moment, and the other item in the same list must keep working.
        ZebObjContextMenuItem gone;
        gone.SetName(QZString("Brief"));
        alpha->SetContextMenuItems({&alphaItem, &gone});
        EXPECT_EQ(user("Brief"), "'alpha'");
    }
    EXPECT_EQ(user("Brief"), "free");
    EXPECT_EQ(user("Go"), "'alpha'");
    alpha->SetContextMenuItems({});
    EXPECT_EQ(user("Go"), "'zed'");
    // zedItem itself still exists and is still called "Go"; the name becomes free because no
    // registered element lists the item any more.
    EXPECT_TRUE(runtime.RemoveImage(QZString("ZED")));
    EXPECT_EQ(user("Go"), "free");

    FakeWindow* first = AddWindow(runtime, "main");
    first->SetContextMenuItems({&windowItem});
    EXPECT_EQ(user("Go"), "'main'");
    // The second window pushes the first aside, and the menu item has to be reported under its
    // owner's new name.
    AddWindow(runtime, "main");
    EXPECT_EQ(user("Go"), "'__main'");
    // The first window is now called "__main", so removing it by pointer takes its menu item away
    // but leaves the second window, which holds "main".
    EXPECT_TRUE(runtime.RemoveElement(first));
    EXPECT_EQ(user("Go"), "free");
    EXPECT_EQ(user("main"), "the name 'main' is already used by a Window object");
}

TEST_F(ZebWidgetRuntimeTest, NameValidationLogsBadFormAndReuseButAcceptsTheName) {
    ZebWidgetRuntime runtime;
    AddWindow(runtime, "taken");
    struct Case {
        const char* name;
        bool mustBeNew;
        bool valid;
        int lines;
    };
    // An empty name passes even when it must be new. "taken" fails only when it must be new, and
    // "taken!" gives one line, not two, because that exact name is not in use. Accented letters do
    // not count as letters here.
    const Case cases[] = {
        {"", true, true, 0},
        {"a_1", true, true, 0},
        {"Z9", false, true, 0},
        {"1a", false, false, 1},
        {"my-window", true, false, 1},
        {"_x", false, false, 1},
        {"\xC3\xA9t\xC3\xA9", false, false, 1},
        {"taken", false, true, 0},
        {"taken", true, false, 1},
        {"taken!", true, false, 1},
    };
    for (const Case& c : cases) {
        // A new capture for each case makes the line count start at zero.
        elements_test::LogCapture log;
        EXPECT_EQ(runtime.ValidateObjectName(QZString(c.name), QZString("main.zeb"), 7, c.mustBeNew), c.valid)
            << c.name;
        EXPECT_EQ(static_cast<int>(log.errors.size()), c.lines) << c.name;
        // The text is compared only where reuse is not checked; with mustBeNew set, the single
        // line may be about reuse instead, as it is for "taken".
        if (c.lines == 1 && !c.mustBeNew) {
            EXPECT_EQ(log.errors[0],
                      std::string("Error: '") + c.name +
                          "' is not a valid name for an object.  Names must start with a letter and "
                          "only letters, numbers and underscores are allowed");
        }
    }
    // A bad name that is also taken reports both.
    AddWindow(runtime, "bad-name");
    // The capture starts after the window is added, so both lines come from the validation: one
    // for the form, one for the reuse. AddWindow itself accepted the badly formed name.
    elements_test::LogCapture log;
    EXPECT_FALSE(runtime.ValidateObjectName(QZString("bad-name"), QZString("main.zeb"), 7, true));
    EXPECT_EQ(log.errors.size(), 2u);
}

TEST_F(ZebWidgetRuntimeTest, EventsRunTheElementsActionElseTheGlobalOne) {
    // Declared before the runtime so that it is still there when the runtime is destroyed.
    elements_test::RecordingRunner runner;
    ZebWidgetRuntime runtime;
    FakeView* image = AddImage(runtime, "img");
    image->SetActionScript(QZString("onMouseUp"), QZString("up()"), QZString(), 1);
    image->SetActionScript(QZString("onMouseDown"), QZString(), QZString(), 1);  // empty: not runnable
    runtime.SetGlobalAction(QZString("onMouseDown"), Script("globalDown()"));
    runtime.SetGlobalAction(QZString("onMouseUp"), Script("globalUp()"));

    EXPECT_TRUE(runtime.TriggerEvent(image, QZString("onMouseUp"), true));
    EXPECT_TRUE(runtime.TriggerEvent(image, QZString("onMouseDown"), true));
    // The last argument allows falling back to the global action. Without it the image's empty
    // action is all there is, so nothing runs and the event counts as not handled.
    EXPECT_FALSE(runtime.TriggerEvent(image, QZString("onMouseDown"), false));
    EXPECT_TRUE(runtime.TriggerEvent(nullptr, QZString("ONMOUSEDOWN"), true));  // global names without case
    EXPECT_FALSE(runtime.TriggerEvent(image, QZString("onDragDrop"), true));

    // Five events give three runs: the image's own action and two global ones. The call without
    // fallback and the one for "onDragDrop", which has no action anywhere, ran nothing.
    ASSERT_EQ(runner.runs.size(), 3u);
    EXPECT_EQ(runner.runs[0].script, "up()");
    EXPECT_EQ(runner.runs[0].label, "img/onMouseUp");
    EXPECT_EQ(runner.runs[1].script, "globalDown()");
    EXPECT_EQ(runner.runs[1].label, "Global/onMouseDown");
    EXPECT_EQ(runner.runs[1].element, image);  // the element stays the target
    EXPECT_FALSE(runner.runs[1].quiet);
    // The label shows the event name as the caller spelled it, not as the global action was
    // stored.
    EXPECT_EQ(runner.runs[2].label, "Global/ONMOUSEDOWN");
    EXPECT_EQ(runner.runs[2].element, nullptr);

    // The image's own action for this event is empty, so the true answer comes from the global
    // action.
    EXPECT_TRUE(runtime.HasEventAction(image, QZString("onMouseDown")));
    EXPECT_TRUE(runtime.HasEventAction(nullptr, QZString("onMouseUp")));
    EXPECT_FALSE(runtime.HasEventAction(image, QZString("onDragDrop")));
}

TEST_F(ZebWidgetRuntimeTest, AFailedRunIsNotedAndTheEventStillCountsAsHandled) {
    elements_test::RecordingRunner runner;
    elements_test::LogCapture log;
    log.level = kZebDebugVerbose;
    ZebWidgetRuntime runtime;
    FakeView* image = AddImage(runtime, "img");
    image->SetActionScript(QZString("onMouseUp"), QZString("up()"), QZString(), 1);

    EXPECT_TRUE(runtime.TriggerEvent(image, QZString("onMouseUp"), true));
    EXPECT_TRUE(log.lines.empty());
    runner.succeeds = false;
    // The result says that an action was found and run, not that its script succeeded. A caller
    // that took false for a failure would misread it.
    EXPECT_TRUE(runtime.TriggerEvent(image, QZString("onMouseUp"), true));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Running JavaScript for img/onMouseUp failed"});
    EXPECT_TRUE(log.errors.empty());  // the runner reports the script's own error
}

TEST_F(ZebWidgetRuntimeTest, LoadingMovesGlobalMouseAndKeyActionsToTheMainWindow) {
    ZebWidgetRuntime runtime;
    runtime.SetGlobalAction(QZString("onMouseDown"), Script("down()"));
    runtime.MoveGlobalMouseAndKeyActions();  // no main window yet: nothing moves
    ZebAction kept;
    EXPECT_TRUE(runtime.GetGlobalAction(QZString("onMouseDown"), kept));

    FakeWindow* main = AddWindow(runtime, "main");
    main->SetActionScript(QZString("onMouseUp"), QZString("ownUp()"), QZString(), 2);
    runtime.SetGlobalAction(QZString("onMouseUp"), Script("globalUp()"));
    runtime.SetGlobalAction(QZString("onLoad"), Script("load()"));
    runtime.MoveGlobalMouseAndKeyActions();

    // "onMouseDown" moves because the main window has no action for it. "onMouseUp" is already set
    // there, so the window's own script wins and the global one is dropped rather than kept.
    // "onLoad" is no mouse or key event and stays global.
    EXPECT_EQ(main->GetAction(QZString("onMouseDown")).script.ToStdString(), "down()");
    EXPECT_EQ(main->GetAction(QZString("onMouseUp")).script.ToStdString(), "ownUp()");
    ZebAction action;
    EXPECT_FALSE(runtime.GetGlobalAction(QZString("onMouseDown"), action));
    EXPECT_FALSE(runtime.GetGlobalAction(QZString("onMouseUp"), action));
    EXPECT_TRUE(runtime.GetGlobalAction(QZString("onLoad"), action));

    elements_test::RecordingRunner runner;
    EXPECT_TRUE(runtime.TriggerEvent(main, QZString("onMouseDown"), true));
    ASSERT_EQ(runner.runs.size(), 1u);
    // The label names the window and not "Global", which shows that the moved action now runs as
    // the window's own.
    EXPECT_EQ(runner.runs[0].label, "main/onMouseDown");
}

TEST_F(ZebWidgetRuntimeTest, GlobalActionIntervals) {
    ZebWidgetRuntime runtime;
    // Without an action the interval is 60. Once an action is set, its own interval is returned
    // unchanged, even the -1 that Script() gives. Setting "OnTimer" replaces the "onTimer" entry,
    // since global names ignore case.
    EXPECT_FLOAT_EQ(runtime.GetGlobalActionInterval(QZString("onTimer")), 60.0f);
    runtime.SetGlobalAction(QZString("onTimer"), Script("tick()"));
    EXPECT_FLOAT_EQ(runtime.GetGlobalActionInterval(QZString("onTimer")), -1.0f);
    runtime.SetGlobalAction(QZString("OnTimer"), ZebAction(QZString(), QZString("t()"), QZString(), 0, 2.5f));
    EXPECT_FLOAT_EQ(runtime.GetGlobalActionInterval(QZString("onTimer")), 2.5f);
}

TEST_F(ZebWidgetRuntimeTest, EventTargetTable) {
    struct Case {
        const char* event;
        const char* kind;
        bool allowed;
    };
    const Case cases[] = {
        {"ONLOAD", "widget", true},
        {"onKeyPress", "widget", false},
        {"onKeyPress", "TextArea", true},
        {"onFirstDisplay", "window", true},
        {"onFirstDisplay", "image", false},
        {"onMouseMove", "image", true},
        {"onWillChangePreferences", "widget", true},
        {"onSomething", "widget", false},
        {"onLoad", "", false},
    };
    // IsEventAllowed is static, so the table needs no runtime. An unknown event and an empty kind
    // are both refused.
    for (const Case& c : cases) {
        EXPECT_EQ(ZebWidgetRuntime::IsEventAllowed(QZString(c.event), QZString(c.kind)), c.allowed)
            << c.event << " on " << c.kind;
    }
}

TEST_F(ZebWidgetRuntimeTest, OnlyTheThreeOptionsCanBeSet) {
    ZebWidgetRuntime runtime;
    EXPECT_FALSE(runtime.GetWidgetOption(QZString("allowArbitraryXML")));
    EXPECT_TRUE(runtime.SetWidgetOption(QZString("AllowArbitraryXML"), true));
    EXPECT_TRUE(runtime.GetWidgetOption(QZString("allowarbitraryxml")));
    EXPECT_TRUE(runtime.SetWidgetOption(QZString("dontRememberWindowPosition"), true));
    // An unknown option is refused rather than stored, so reading it afterwards still gives false.
    EXPECT_FALSE(runtime.SetWidgetOption(QZString("allowEverything"), true));
    EXPECT_FALSE(runtime.GetWidgetOption(QZString("allowEverything")));
}

TEST_F(ZebWidgetRuntimeTest, DebugLevelByName) {
    ZebWidgetRuntime runtime;
    EXPECT_EQ(runtime.GetDebugLevel(), 1);
    struct Case {
        const char* name;
        int level;
    };
    // The cases run in order on one runtime, and an unknown word leaves the level as the previous
    // case set it. "Off" with a capital is unknown and stays at 4 after "verbose"; "loud" stays at
    // 2 after "on".
    for (const Case& c : {Case{"verbose", 4}, Case{"Off", 4}, Case{"errors", 3}, Case{"on", 2},
                          Case{"loud", 2}, Case{"off", 1}}) {
        runtime.SetDebugLevelByName(QZString(c.name));
        EXPECT_EQ(runtime.GetDebugLevel(), c.level) << c.name;
    }
}

TEST_F(ZebWidgetRuntimeTest, TheProcessRuntimeIsTheLogContext) {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    // This holds only while other tests that install a log context of their own put the process's
    // runtime back when they end.
    EXPECT_EQ(&ZebGetLogContext(), &runtime);
    const QZString name = runtime.GetWidgetName();
    const int level = runtime.GetDebugLevel();
    runtime.SetWidgetName(QZString("Clock"));
    runtime.SetDebugLevel(kZebDebugVerbose);
    EXPECT_EQ(ZebGetLogContext().GetDebugLevel(), kZebDebugVerbose);
    EXPECT_EQ(ZebGetLogContext().GetWidgetName().ToStdString(), "Clock");
    // The process's runtime outlives the case: leave it as found.
    runtime.SetWidgetName(name);
    runtime.SetDebugLevel(level);
}

TEST_F(ZebWidgetRuntimeTest, DeletionsDuringACollectionWaitForItsEnd) {
    ZebWidgetRuntime runtime;
    AddImage(runtime, "a");
    AddImage(runtime, "b");
    {
        // Deferrals nest. The end of the inner one must not delete anything yet; deletions wait
        // until the outermost one is gone.
        ZebWidgetRuntime::DeletionDeferral outer(runtime);
        EXPECT_TRUE(runtime.RemoveImage(QZString("a")));
        {
            ZebWidgetRuntime::DeletionDeferral inner(runtime);
            EXPECT_TRUE(runtime.RemoveImage(QZString("b")));
        }
        EXPECT_FALSE(WasDeleted("a"));
        EXPECT_FALSE(WasDeleted("b"));
        EXPECT_EQ(runtime.GetPendingDeletionCount(), 2);
        EXPECT_FALSE(runtime.RemoveImage(QZString("a")));  // already out of the map
        // Removal takes the element out of its map at once and only the deletion waits. A new "a"
        // can therefore be registered while the old one is still pending.
        EXPECT_TRUE(runtime.RegisterImage(QZString("a"), std::make_unique<FakeView>()));  // the name is free
    }
    EXPECT_TRUE(WasDeleted("a"));
    EXPECT_TRUE(WasDeleted("b"));
    EXPECT_EQ(runtime.GetPendingDeletionCount(), 0);
}

TEST_F(ZebWidgetRuntimeTest, RemovingAnElementByIdentityTakesThatOneEvenWhenAnotherHoldsItsName) {
    ZebWidgetRuntime runtime;
    FakeView* registered = AddImage(runtime, "img");
    auto refusedOwned = std::make_unique<FakeView>();
    FakeView* refused = refusedOwned.get();
    EXPECT_FALSE(runtime.RegisterImage(QZString("img"), std::move(refusedOwned)));
    FakeWindow* window = AddWindow(runtime, "w");
    // Gives the registered image a parent so that CollectObjectsOfWindow can find it later and
    // prove that it survived.
    registered->SetParentWindow(window);

    ZebObject stranger;
    EXPECT_FALSE(runtime.RemoveElement(&stranger));
    EXPECT_FALSE(runtime.RemoveElement(nullptr));
    {
        ZebWidgetRuntime::DeletionDeferral defer(runtime);
        // Two images are called "img" here, so a lookup by name would take the registered one.
        // Removal has to go by the pointer.
        EXPECT_TRUE(runtime.RemoveElement(refused));
        EXPECT_EQ(runtime.GetPendingDeletionCount(), 1);
    }
    // The record holds only the name, which both images share, so it cannot tell which one went.
    // The collection below settles that.
    EXPECT_EQ(runtime_test::Deleted(), std::vector<std::string>{"img"});
    std::multimap<int, ZebViewElement*> views;
    runtime.CollectObjectsOfWindow(window, views);
    ASSERT_EQ(views.size(), 1u);  // the registered one is still there
    EXPECT_EQ(views.begin()->second, registered);

    EXPECT_TRUE(runtime.RemoveElement(window));  // the view that showed in it forgets it
    EXPECT_EQ(registered->GetParentWindow(), nullptr);
    EXPECT_EQ(runtime.GetMainWindow(), nullptr);
    EXPECT_FALSE(runtime.RemoveElement(window));
}

TEST_F(ZebWidgetRuntimeTest, DeletingAllElementsTakesViewsBeforeWindows) {
    ZebWidgetRuntime runtime;
    FakeWindow* window = AddWindow(runtime, "w");
    AddImage(runtime, "img")->SetParentWindow(window);
    runtime.DeleteAllElements();
    // Views go first because they may still point to their parent window while they are being
    // deleted.
    EXPECT_EQ(runtime_test::Deleted(), (std::vector<std::string>{"img", "w"}));
    EXPECT_EQ(runtime.GetMainWindow(), nullptr);
    EXPECT_TRUE(runtime.RegisterWindow(QZString("w"), std::make_unique<FakeWindow>()));  // usable again
}

TEST_F(ZebWidgetRuntimeTest, AnElementRemovedByItsOwnHandlerIsDeletedAfterTheRun) {
    elements_test::RecordingRunner runner;
    ZebWidgetRuntime runtime;
    FakeView* image = AddImage(runtime, "img");
    image->SetActionScript(QZString("onMouseDown"), QZString("img = null; collect()"), QZString(), 1);
    // Starts as false, so the check below also fails if the handler does not run or the removal
    // inside it fails.
    bool aliveDuringRun = false;
    // The removal happens while TriggerEvent is still working with the image. Deleting it at once
    // would leave the running event with a dangling pointer, so the deletion must wait until the
    // run is over.
    runner.onRun = [&] {
        ASSERT_TRUE(runtime.RemoveImage(QZString("img")));
        aliveDuringRun = !WasDeleted("img");
    };
    EXPECT_TRUE(runtime.TriggerEvent(image, QZString("onMouseDown"), true));
    EXPECT_TRUE(aliveDuringRun);
    EXPECT_TRUE(WasDeleted("img"));
}

TEST_F(ZebWidgetRuntimeTest, ViewsAreCollectedByWindowAndOrphansJoinTheMainWindow) {
    ZebWidgetRuntime runtime;
    FakeWindow* main = AddWindow(runtime, "main");
    FakeWindow* other = AddWindow(runtime, "other");
    FakeView* low = AddImage(runtime, "low", 1);
    FakeView* tieFirst = AddImage(runtime, "tieA", 5);
    auto text = std::make_unique<FakeView>(ZebObject::kKindText);
    text->SetZOrder(5);
    FakeView* tieText = text.get();
    ASSERT_TRUE(runtime.RegisterText(QZString("tieB"), std::move(text)));
    FakeView* elsewhere = AddImage(runtime, "elsewhere", 0);
    elsewhere->SetParentWindow(other);

    // The stale entry checks that collecting empties the map first instead of adding to it.
    std::multimap<int, ZebViewElement*> views{{99, nullptr}};
    runtime.CollectObjectsOfWindow(nullptr, views);
    std::vector<ZebViewElement*> order;
    for (const auto& [z, view] : views) order.push_back(view);
    // A null window collects the views that have no parent, sorted by z-order. The image and the
    // text tie at 5, and a multimap keeps equal keys in the order of insertion, so images are
    // gathered before texts. "elsewhere" has a parent and is left out, despite its z-order of 0.
    EXPECT_EQ(order, (std::vector<ZebViewElement*>{low, tieFirst, tieText}));

    // Only views without a parent are attached, so "elsewhere" stays with its own window and the
    // main window ends up with three.
    runtime.AttachViewsToMainWindow();
    EXPECT_EQ(low->GetParentWindow(), main);
    EXPECT_EQ(elsewhere->GetParentWindow(), other);
    runtime.CollectObjectsOfWindow(main, views);
    EXPECT_EQ(views.size(), 3u);

    // A window that goes takes no view's pointer with it, even inside a collection that also
    // removes those views.
    EXPECT_TRUE(runtime.RemoveWindow(QZString("other")));
    EXPECT_EQ(elsewhere->GetParentWindow(), nullptr);
    {
        ZebWidgetRuntime::DeletionDeferral collecting(runtime);
        EXPECT_TRUE(runtime.RemoveWindow(QZString("main")));
        EXPECT_TRUE(runtime.RemoveImage(QZString("low")));
    }
    EXPECT_EQ(runtime.GetMainWindow(), nullptr);
    // "low" has been deleted by now, so the cleared parent pointer is checked on another view that
    // was in the same window.
    EXPECT_EQ(tieFirst->GetParentWindow(), nullptr);
}

TEST_F(ZebWidgetRuntimeTest, MainWindowVisibilityFollowsTheMainWindow) {
    ZebWidgetRuntime runtime;
    EXPECT_FALSE(runtime.IsMainWindowVisible());
    runtime.SetMainWindowVisible(true);  // no main window: nothing happens
    FakeWindow* main = AddWindow(runtime, "main");
    // Registering the main window is enough to turn the answer from false to true.
    EXPECT_TRUE(runtime.IsMainWindowVisible());
    runtime.SetMainWindowVisible(false);
    EXPECT_FALSE(main->GetVisible());
    EXPECT_FALSE(runtime.IsMainWindowVisible());
}

TEST_F(ZebWidgetRuntimeTest, HotKeysAreFoundByTheirSystemId) {
    FakeHotKeyBackend backend;
    // The fake has to be installed before a hot key is given its keys, and restored only after the
    // block, so that the runtime and its hot keys go while it is still in place.
    ZebHotKeyBackend* previous = ZebSetHotKeyBackend(&backend);
    {
        ZebWidgetRuntime runtime;
        auto unregistered = std::make_unique<ZebObjHotKey>();
        auto f8 = std::make_unique<ZebObjHotKey>();
        f8->Set(QZString("control"), QZString("F8"));
        ZebObjHotKey* f8Raw = f8.get();
        ASSERT_NE(f8Raw->GetHotKeyId(), 0);
        // A hot key without a key combination is registered as well, so that the lookup of id 0
        // below has something it could wrongly return.
        ASSERT_TRUE(runtime.RegisterHotKey(QZString(), std::move(unregistered)));
        ASSERT_TRUE(runtime.RegisterHotKey(QZString("f8"), std::move(f8)));
        EXPECT_EQ(runtime.FindHotKeyById(f8Raw->GetHotKeyId()), f8Raw);
        EXPECT_EQ(runtime.FindHotKeyById(0), nullptr);
        EXPECT_EQ(runtime.FindHotKeyById(f8Raw->GetHotKeyId() + 100), nullptr);
        EXPECT_TRUE(runtime.RemoveHotKey(QZString("F8")));
        // Removing the hot key must also release its grab in the backend, not just take it out of
        // the map.
        EXPECT_EQ(backend.GrabCount(), 0u);
    }
    ZebSetHotKeyBackend(previous);
}

TEST_F(ZebWidgetRuntimeTest, PreferenceGroupsGetDefaultNamesAndKeepOrder) {
    ZebWidgetRuntime runtime;
    auto late = std::make_unique<ZebPreferenceGroup>();
    late->SetOrder(5);
    auto early = std::make_unique<ZebPreferenceGroup>();
    early->SetOrder(-1);
    ASSERT_TRUE(runtime.AddPreferenceGroup(QZString(), std::move(late)));
    ASSERT_TRUE(runtime.AddPreferenceGroup(QZString("colours"), std::move(early)));
    const ZebPreferenceSet& set = runtime.GetPreferences();
    ASSERT_EQ(set.GetGroupCount(), 2);
    // Groups are sorted by their order value, not by when they were added: -1 comes before 5,
    // although the group with 5 was added first.
    EXPECT_EQ(set.GetGroup(0)->GetName().ToStdString(), "colours");
    DefaultNameNumber(set.GetGroup(1)->GetName().ToStdString(), "prefGroup");
}

}  // namespace
