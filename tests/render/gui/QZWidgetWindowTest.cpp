// The widget window on the offscreen platform: geometry from its element, dragging against the
// element's mouse handlers, focus across windows, levels, the Lumivane mode, the context menu as a
// list, commands, background-command completion, positions in the settings store, the first
// display, the saved image and the element's fades and moves.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFocusEvent>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <thread>

#include "core/ZebObjAboutBox.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebRegistry.h"
#include "render/QZAnimation.h"
#include "render/QZWindowPosition.h"
#include "tests/render/gui/WidgetWindowTestSupport.h"

namespace {

using wwtest::Strings;
using wwtest::WidgetWindowTest;

// Tells the window it lost activation, as the window system would. sendEvent delivers before it
// returns, so the actions this causes can be read on the next line, and the event may live on the
// stack.
void Deactivate(QZWidgetWindow& window) {
    QFocusEvent event(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window.GetSurface(), &event);
}

// An element with both sizes unset takes its content's size, one with both set takes those, and
// one with a single size unset has an empty content that is not presented.
TEST_F(WidgetWindowTest, TheElementsGeometryIsTheWindowsAndASingleUnsetSizeDrawsNothing) {
    ZebObjWindow* element = AddWindow("main");
    AddImage("a", element, QSize(30, 20), Qt::red);
    QZWidgetWindow& window = WindowOf(element);
    EXPECT_EQ(window.GetLevel(), QZWidgetWindow::kLevelNormal);
    element->SetHOffset(40);
    element->SetVOffset(50);
    EXPECT_TRUE(window.IsDirty());
    window.Render();
    EXPECT_EQ(window.GetWindowRect(), QRect(40, 50, 30, 20));  // sized to the content
    // The element was never given a width; after the render it reports the one its content led to.
    EXPECT_EQ(element->GetWidth(), 30);

    element->SetWidth(60);
    element->SetHeight(45);
    window.Render();
    EXPECT_EQ(window.GetWindowRect(), QRect(40, 50, 60, 45));
    // Taken before the size becomes empty, so that the unchanged count proves the render presented
    // nothing.
    const int presents = window.GetSurface()->PresentCount();
    element->SetWidth(-1);  // the height stays: an empty content
    window.Render();
    EXPECT_TRUE(window.GetContentRect().isEmpty());
    EXPECT_EQ(window.GetSurface()->PresentCount(), presents);
    element->SetHeight(-1);  // both unset: the content's size again
    window.Render();
    EXPECT_EQ(window.GetWindowRect(), QRect(40, 50, 30, 20));
}

// Each case presses at 5, 5 and moves to 25, 15, which is 20 right and 10 down: a window that
// drags goes from 100, 100 to 120, 110. Any of the three mouse actions keeps the press from
// dragging, and so does the lock. Control drags in spite of a handler, and the handler is then not
// run.
TEST_F(WidgetWindowTest, APressDragsTheWindowUnlessItsElementHearsTheMouse) {
    struct Case {
        std::initializer_list<const char*> actions;
        bool locked;
        Qt::KeyboardModifiers keys;
        bool moves;
        Strings runs;
    };
    const Case cases[] = {
        {{}, false, Qt::NoModifier, true, {}},
        {{"onMouseDown"}, false, Qt::NoModifier, false, {"main/onMouseDown"}},
        {{"onMouseMove"}, false, Qt::NoModifier, false, {}},  // takes the press; no down action to run
        {{"onMouseUp"}, false, Qt::NoModifier, false, {"main/onMouseUp"}},
        {{"onMouseDown"}, false, Qt::ControlModifier, true, {}},
        {{}, true, Qt::NoModifier, false, {}},
    };
    for (const Case& c : cases) {
        ZebObjWindow* element = AddWindow("main", c.actions);
        AddImage("a", element, QSize(40, 40), Qt::blue);
        element->SetLocked(c.locked);
        Place(element, 100, 100);
        QZWidgetWindow& window = WindowOf(element);
        Press(window, {5, 5}, c.keys);
        Mouse(window, QEvent::MouseMove, {25, 15}, Qt::LeftButton);
        Release(window, {25, 15});
        const QPoint expected = c.moves ? QPoint(120, 110) : QPoint(100, 100);
        EXPECT_EQ(window.GetWindowRect().topLeft(), expected) << c.runs.size() << " " << c.locked;
        if (c.moves) {
            // A drag must also reach the stored position, not just the window on the screen.
            EXPECT_EQ(QPoint(window.GetStoredX(), window.GetStoredY()), expected);
        }
        EXPECT_EQ(TakeRuns(), c.runs);
        // Every case adds a window named main again, so the elements of the last one have to go
        // first.
        runtime.DeleteAllElements();
    }
}

// The global actions belong to the group of windows: gain runs when the count of focused windows
// leaves zero, loss when it returns there. On a gain the global action comes before the window's
// own, on a loss after it.
TEST_F(WidgetWindowTest, FocusMovingFromOneWindowToAnotherRunsTheGlobalActionsBetween) {
    SetGlobal("onGainFocus");
    SetGlobal("onLoseFocus");
    ZebObjWindow* a = AddWindow("A", {"onGainFocus", "onLoseFocus"});
    ZebObjWindow* b = AddWindow("B", {"onGainFocus", "onLoseFocus"});
    AddImage("ia", a, QSize(20, 20), Qt::red);
    AddImage("ib", b, QSize(20, 20), Qt::red);
    Place(a, 0, 0);
    Place(b, 100, 0);
    QZWidgetWindow& wa = WindowOf(a);
    QZWidgetWindow& wb = WindowOf(b);

    Press(wa, {5, 5});
    Release(wa, {5, 5});
    // The expected text spells the global focus actions with a capital O, unlike the names they
    // were registered under, and the comparison is exact.
    EXPECT_EQ(TakeRuns(), (Strings{"Global/OnGainFocus", "A/onGainFocus"}));
    EXPECT_EQ(ZebGetLastClickedWindow(), &wa);

    // A's deactivation is told first, then B is pressed.
    Deactivate(wa);
    Press(wb, {5, 5});
    Release(wb, {5, 5});
    EXPECT_EQ(TakeRuns(),
              (Strings{"A/onLoseFocus", "Global/OnLoseFocus", "Global/OnGainFocus", "B/onGainFocus"}));
    // Two windows have been pressed, but A gave up its focus before B took it.
    EXPECT_EQ(QZWidgetWindow::GetFocusedWindowCount(), 1);

    // The press is told before the deactivation: the same order, and the late deactivation is nothing.
    Press(wa, {5, 5});
    // B already lost its focus when A was pressed, so this must not run its lose action a second
    // time.
    Deactivate(wb);
    EXPECT_EQ(TakeRuns(),
              (Strings{"B/onLoseFocus", "Global/OnLoseFocus", "Global/OnGainFocus", "A/onGainFocus"}));

    // While the preferences dialog is open, deactivation changes nothing.
    host.preferencesOpen = true;
    // A stays counted as focused here, which is why its removal below takes the count from 1 to 0.
    Deactivate(wa);
    EXPECT_TRUE(TakeRuns().empty());
    host.preferencesOpen = false;

    // A focused window that is destroyed leaves the count: the next gain is the first again.
    runtime.RemoveWindow(QZString("A"));
    EXPECT_EQ(QZWidgetWindow::GetFocusedWindowCount(), 0);
    Press(wb, {5, 5});
    EXPECT_EQ(TakeRuns(), (Strings{"Global/OnGainFocus", "B/onGainFocus"}));
}

// Showing happens at once, while focus waits for the activation, so the test runs the event loop
// for at most 50 rounds and stops as soon as the window has focus.
TEST_F(WidgetWindowTest, BringingToFrontShowsTheElementAndGainsFocusOnceActive) {
    ZebObjWindow* element = AddWindow("main", {"onGainFocus"});
    AddImage("a", element, QSize(20, 20), Qt::red);
    runtime.SetLoaded(true);
    element->SetVisible(false);
    QZWidgetWindow& window = WindowOf(element);
    window.BringToFront();
    EXPECT_TRUE(element->GetVisible());
    EXPECT_TRUE(window.IsVisible());
    // The window system activates the window later.
    for (int i = 0; i < 50 && !window.HasFocus(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(window.HasFocus());
    // One entry only: neither BringToFront nor the later activation may run the action twice.
    EXPECT_EQ(TakeRuns(), Strings{"main/onGainFocus"});
}

// At the floating level the surface lets clicks through and the window itself ignores presses sent
// to it. The Lumivane mode lifts both for as long as it is on.
TEST_F(WidgetWindowTest, AFloatingWindowIgnoresTheMouseOutsideTheLumivaneMode) {
    SetGlobal("onLumivaneActivated");
    SetGlobal("onLumivaneDeactivated");
    ZebObjWindow* element = AddWindow("main", {"onMouseDown"});
    AddImage("a", element, QSize(40, 40), Qt::red);
    element->SetLevelByName(QZString("floating"));
    Place(element, 100, 100);
    QZWidgetWindow& window = WindowOf(element);
    ASSERT_EQ(window.GetAppliedLevel(), QZWidgetWindow::kLevelFloating);
    EXPECT_TRUE(window.GetSurface()->IsClickThrough());
    EXPECT_EQ(window.GetSurface()->GetStacking(), QZLayeredSurface::Stacking::Above);
    int menus = 0;
    // Stands in for the real menu: it counts the calls and answers 0, so no command follows. It
    // refers to a local variable and must not be called after this test.
    QZWidgetWindow::SetMenuPresenter([&](QZWidgetWindow&, const ZebMenu&, QPoint) { return ++menus, 0u; });

    Press(window, {5, 5});
    Release(window, {5, 5});
    RightPress(window, {5, 5});
    EXPECT_TRUE(TakeRuns().empty());
    EXPECT_EQ(menus, 0);
    // An ignored press does not give focus either.
    EXPECT_FALSE(window.HasFocus());

    window.SetLumivaneMode(true);
    EXPECT_EQ(TakeRuns(), Strings{"Global/onLumivaneActivated"});
    EXPECT_FALSE(window.GetSurface()->IsClickThrough());
    Press(window, {5, 5});
    Release(window, {5, 5});
    RightPress(window, {5, 5});
    EXPECT_EQ(TakeRuns(), Strings{"main/onMouseDown"});
    EXPECT_EQ(menus, 1);
    // Locked or not, the Lumivane mode drags.
    element->SetLocked(true);
    // The qualified name calls ZebObject's own version, even if a derived class overrides it.
    element->ZebObject::SetActionScript(QZString("onMouseDown"), QZString(), QZString(), 0);
    EXPECT_TRUE(window.CanDrag());

    window.SetLumivaneMode(false);
    EXPECT_EQ(TakeRuns(), Strings{"Global/onLumivaneDeactivated"});
    // The element is still at the floating level, so leaving the mode brings the click-through
    // back.
    EXPECT_TRUE(window.GetSurface()->IsClickThrough());
}

// Setting a level only makes the window dirty; the surface gets its new stacking from the render
// that follows. The Lumivane level hides the window instead.
TEST_F(WidgetWindowTest, LevelsApplyAtTheNextRenderAndTheLumivaneLevelStaysHidden) {
    ZebObjWindow* element = AddWindow("main");
    AddImage("a", element, QSize(20, 20), Qt::red);
    runtime.SetLoaded(true);
    QZWidgetWindow& window = WindowOf(element);
    const std::pair<const char*, QZLayeredSurface::Stacking> rows[] = {
        {"below", QZLayeredSurface::Stacking::Below},
        {"topMost", QZLayeredSurface::Stacking::Above},
        {"normal", QZLayeredSurface::Stacking::Normal},
    };
    for (const auto& [word, stacking] : rows) {
        element->SetLevelByName(QZString(word));
        EXPECT_TRUE(window.IsDirty()) << word;
        window.RenderIfDirty();
        EXPECT_EQ(window.GetSurface()->GetStacking(), stacking) << word;
        // Being above the others does not by itself let clicks through: topMost stacks like
        // floating but still takes the mouse.
        EXPECT_FALSE(window.GetSurface()->IsClickThrough()) << word;
        EXPECT_TRUE(window.IsVisible()) << word;  // a visible element's window is shown
    }
    element->SetLevelByName(QZString("lumivane"));
    window.RenderIfDirty();
    EXPECT_FALSE(window.IsVisible());
    element->SetLevelByName(QZString("normal"));
    window.RenderIfDirty();
    EXPECT_FALSE(window.IsVisible());  // leaving the Lumivane level does not show it
}

// Helpers for menus: Item makes the script items a test lists, and Texts turns a built menu into
// strings, so that order, ids and states can be compared in one go.
class ContextMenuTest : public WidgetWindowTest {
protected:
    // The fixture owns the item and the menu lists get plain pointers. Each item sits in its own
    // unique_ptr, so those pointers stay valid when the vector grows. A title of "-" makes a
    // separator.
    ZebObjContextMenuItem* Item(const char* title, bool enabled = true, bool checked = false) {
        items.push_back(std::make_unique<ZebObjContextMenuItem>());
        items.back()->SetTitle(QZString(title));
        items.back()->SetEnabled(enabled);
        items.back()->SetChecked(checked);
        return items.back().get();
    }
    // Writes a separator as "-" and otherwise the text followed by its id and marks, as in "One
    // 34001 (disabled)".
    static Strings Texts(const ZebMenu& menu) {
        Strings texts;
        for (const ZebMenuEntry& entry : menu) {
            std::string text = entry.IsSeparator() ? "-" : entry.text.ToStdString();
            // Only ids in the range of script items are written out; the built-in commands appear
            // by their text alone.
            if (entry.command >= QZWidgetWindow::kFirstItemCommand &&
                entry.command <= QZWidgetWindow::kLastItemCommand)
                text += " " + std::to_string(entry.command);
            if (!entry.IsSeparator() && !entry.enabled) text += " (disabled)";
            if (entry.checked) text += " (checked)";
            texts.push_back(text);
        }
        return texts;
    }
    // The setting lives in the store and not in the fixture, so a test that turned the extras on
    // must not leave them on for the next. A destructor does this even when an assertion ends the
    // test early.
    ~ContextMenuTest() override { ZebRegWriteBool(QZString(kZebRegContextExtras), false); }

    std::vector<std::unique_ptr<ZebObjContextMenuItem>> items;
};

TEST_F(ContextMenuTest, EntriesComeInTheirOrder) {
    ZebObjWindow* element = AddWindow("main");
    element->SetTitle(QZString("Clock"));
    ZebObjImage* low = AddImage("low", element, QSize(40, 40), Qt::red, QPoint(0, 0));
    ZebObjImage* high = AddImage("high", element, QSize(20, 20), Qt::blue, QPoint(0, 0));
    // Both images start at 0, 0. At 5, 5 the small one is on top; at 30, 30 only the 40 by 40 one
    // is left under the pointer.
    low->SetZOrder(1);
    high->SetZOrder(2);
    Place(element, 0, 0);
    QZWidgetWindow& window = WindowOf(element);

    // Nothing of the widget's own: no about box, no items, no extras.
    EXPECT_EQ(Texts(window.BuildContextMenu(5, 5)), (Strings{"Widget Preferences...", "-", "Close Widget"}));

    ASSERT_TRUE(runtime.RegisterAboutBox(QZString(), std::make_unique<ZebObjAboutBox>()));
    ZebRegWriteBool(QZString(kZebRegContextExtras), true);
    high->SetContextMenuItems({Item("High")});
    low->SetContextMenuItems({Item("Low")});
    // The view's items come before the window's and share one numbering, in which separators take
    // no id: High is 34000, One 34001 and Two 34002.
    element->SetContextMenuItems({Item("One", false), Item("-"), Item("Two", true, true)});
    EXPECT_EQ(Texts(window.BuildContextMenu(5, 5)),
              (Strings{"About Clock", "-", "Widget Preferences...", "-", "High 34000", "One 34001 (disabled)",
                       "-", "Two 34002 (checked)", "-", "Save Image", "Reload Widget", "Close Widget"}));
    // Only the topmost view under the pointer adds its items.
    EXPECT_EQ(Texts(window.BuildContextMenu(30, 30))[4], "Low 34000");

    // A handler counts as adding, even without items, and may change the items before they are read.
    Act(*high, "onContextMenu");
    // Replaces the window's items while the menu is being built. Late showing up in place of One
    // and Two proves that the lists are read after the handler ran.
    runner.onRun = [&] { element->SetContextMenuItems({Item("Late")}); };
    const Strings texts = Texts(window.BuildContextMenu(5, 5));
    EXPECT_EQ(TakeRuns(), Strings{"high/onContextMenu"});
    EXPECT_EQ(texts, (Strings{"About Clock", "-", "Widget Preferences...", "-", "High 34000", "Late 34001",
                              "-", "Save Image", "Reload Widget", "Close Widget"}));
}

// The answer of the presenter is looked up among the items listed when the menu closes, not among
// those it opened with.
TEST_F(ContextMenuTest, TheChosenItemRunsItsSelectActionWhileItIsStillListed) {
    ZebObjWindow* element = AddWindow("main");
    AddImage("a", element, QSize(20, 20), Qt::red);
    Place(element, 0, 0);
    QZWidgetWindow& window = WindowOf(element);
    ZebObjContextMenuItem* first = Item("First");
    ZebObjContextMenuItem* second = Item("Second");
    // Only the second item has an action, so a run in the log can come from no other item.
    Act(*second, "onSelect");
    element->SetContextMenuItems({first, second});
    // The first item has 34000, so this chooses the second.
    unsigned answer = 34001;
    QZWidgetWindow::SetMenuPresenter([&](QZWidgetWindow&, const ZebMenu&, QPoint screen) {
        // The window is at 0, 0, so the point in the window and the point on the screen are the
        // same.
        EXPECT_EQ(screen, QPoint(7, 8));
        return answer;
    });
    RightPress(window, {7, 8});
    EXPECT_EQ(TakeRuns(), Strings{"ContextMenuItem/onSelect"});

    // An item taken out of every list while the menu was open does nothing.
    QZWidgetWindow::SetMenuPresenter([&](QZWidgetWindow&, const ZebMenu&, QPoint) {
        // The second item still exists, as the fixture owns it; it is just no longer listed when
        // the answer arrives.
        element->SetContextMenuItems({first});
        return answer;
    });
    RightPress(window, {7, 8});
    EXPECT_TRUE(TakeRuns().empty());

    // The items menu of scripts: its own ids, its own items.
    EXPECT_EQ(Texts(window.BuildItemsMenu({second, Item("-"), first})),
              (Strings{"Second 34000", "-", "First 34001"}));
    answer = 34000;
    QZWidgetWindow::SetMenuPresenter([&](QZWidgetWindow&, const ZebMenu&, QPoint) { return answer; });
    // The window's own list holds only the first item by now, so a run shows that this menu goes
    // by the items it was given.
    window.ShowItemsMenu({second}, 1, 1);
    EXPECT_EQ(TakeRuns(), Strings{"ContextMenuItem/onSelect"});
}

// The preferences need a widget name from the host, while closing and reloading work without one.
// That is why close comes before preferences in the calls, although the preferences were asked for
// first.
TEST_F(WidgetWindowTest, CommandsReachTheApplicationAndTheScriptLayer) {
    ZebObjWindow* element = AddWindow("main");
    QZWidgetWindow& window = WindowOf(element);
    window.RunCommand(QZWidgetWindow::kCommandPreferences);  // no widget record: nothing
    window.RunCommand(QZWidgetWindow::kCommandCloseWidget);
    window.RunCommand(QZWidgetWindow::kCommandReloadWidget);
    host.widgetName = "Clock";
    window.RunCommand(QZWidgetWindow::kCommandPreferences);
    EXPECT_EQ(host.calls, (Strings{"close", "preferences"}));
    EXPECT_EQ(scripts.calls, Strings{"reload"});
}

// The three texts of a command are the name of the global, the command and its output. Completion
// assigns the output to the global, as in "listing=a b", and then runs the global action.
TEST_F(WidgetWindowTest, AFinishedBackgroundCommandSetsItsGlobalAndRunsTheCompletion) {
    SetGlobal("onRunCommandInBgComplete");
    ZebObjWindow* element = AddWindow("main");
    scripts.commands[7] = {QZString("listing"), QZString("ls"), QZString("a b")};
    WindowOf(element).OnBgCommandDone(7);
    // The event stays current after the handler, so it can still be read here.
    EXPECT_EQ(ZebEvent::Current().GetType(), ZebEvent::kRunCommandInBgComplete);
    EXPECT_EQ(ZebEvent::Current().GetData().ToStdString(), "listing");
    // An id the table does not know completes with empty texts.
    WindowOf(element).OnBgCommandDone(8);
    EXPECT_EQ(scripts.calls, (Strings{"global listing=a b", "global ="}));
    EXPECT_EQ(TakeRuns(), (Strings{"Global/onRunCommandInBgComplete", "Global/onRunCommandInBgComplete"}));
    // The finished command is taken out of the table, and looking up the unknown id 8 has left no
    // entry behind.
    EXPECT_TRUE(scripts.commands.empty());

    // From a worker: the main widget window takes it on this thread.
    scripts.commands[9] = {QZString("late"), QZString("x"), QZString("y")};
    // Posting only queues the completion, so the worker needs no window of its own and touches
    // none of the script state.
    std::thread worker([] { QZWidgetWindow::PostBgCommandDone(9); });
    // Joining first makes sure the event is queued before the next line delivers it.
    worker.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(scripts.calls.back(), "global late=y");
}

TEST_F(WidgetWindowTest, WakesAndScreenChangesRunTheGlobalActionsOncePerWindow) {
    SetGlobal("onWakeFromSleep");
    SetGlobal("onScreenChanged");
    ZebObjWindow* a = AddWindow("A");
    AddWindow("B");
    // Reaches every widget window, and each runs the global action itself: two windows, two runs.
    QZWidgetWindow::NotifyResumeFromSleep();
    EXPECT_EQ(TakeRuns(), (Strings{"Global/OnWakeFromSleep", "Global/OnWakeFromSleep"}));
    // Told to one window directly, so only one run follows.
    WindowOf(a).OnScreenChanged();
    EXPECT_EQ(TakeRuns(), Strings{"Global/onScreenChanged"});
}

TEST_F(WidgetWindowTest, TheTitleNamesTheWidgetRecord) {
    // Must be set before the window is added, since the title is expected without any later call
    // that would refresh it.
    host.widgetName = "World Clock";
    ZebObjWindow* element = AddWindow("main");
    EXPECT_EQ(WindowOf(element).GetSurface()->title().toStdString(), "Quillomatics-World Clock");
    host.widgetName.clear();
    // Without a widget name there is no title at all, not even the prefix.
    EXPECT_TRUE(ZebMakeWindowTitle().IsEmpty());
}

TEST_F(WidgetWindowTest, TheFirstDisplayCentresAnUnplacedWindowUnlessTheElementPlacesIt) {
    ZebObjWindow* element = AddWindow("main");
    AddImage("a", element, QSize(100, 60), Qt::red);
    QZWidgetWindow& window = WindowOf(element);
    // Rendering first gives the window its 100 by 60 size, which the centring needs.
    window.Render();
    window.ShowWindow(true);
    const QRect work = QZWindow::PrimaryWorkArea();
    // Half of the free width goes to the left but only a third of the free height above. In a work
    // area of 800 by 600 at the origin that is 350 and 180.
    const QPoint centred(work.left() + (work.width() - 100) / 2, work.top() + (work.height() - 60) / 3);
    EXPECT_EQ(window.GetWindowRect().topLeft(), centred);

    ZebObjWindow* other = AddWindow("other", {"onFirstDisplay"});
    AddImage("b", other, QSize(100, 60), Qt::red);
    QZWidgetWindow& placed = WindowOf(other);
    placed.Render();
    placed.ShowWindow(true);
    EXPECT_EQ(TakeRuns(), Strings{"other/onFirstDisplay"});
    // Still unset: with a first display action the placing is left to the element, even if its
    // handler moves nothing.
    EXPECT_EQ(placed.GetStoredX(), -1);
}

// Closing a window writes its position under the widget's and the window's name, and the first
// render of a later window with that name reads it back. A window without a name is filed under
// !!main!!.
TEST_F(WidgetWindowTest, PositionsAreRememberedByWindowNameUnlessTheWidgetSaysNot) {
    runtime.SetWidgetName(QZString("Clock"));
    const QZString key("Widgets\\Clock\\Windows\\!!main!!\\Positions");
    {
        ZebObjWindow* element = AddWindow("");
        AddImage("a", element, QSize(50, 30), Qt::red);
        Place(element, 200, 150);
        EXPECT_EQ(WindowOf(element).GetSettingsKey().ToStdString(), "Widgets\\Clock\\Windows\\!!main!!\\");
        WindowOf(element).Close();
    }
    QZBuffer stored;
    ZebRegReadBinary(key, stored);
    // The length of exactly one record, so a single position was written.
    ASSERT_EQ(stored.GetLength(), kZebWindowPositionBytes);
    std::vector<QZWindowPosition> list;
    ZebDeserializePositions(stored, list);
    EXPECT_EQ(list.back().window, QZScreenRect::FromQRect(QRect(200, 150, 50, 30)));
    runtime.DeleteAllElements();

    // The next window of that name goes back there, at the size it had.
    ZebObjWindow* again = AddWindow("");
    // The content is only 10 by 10, so the 50 by 30 expected below can come from nowhere but the
    // store.
    AddImage("b", again, QSize(10, 10), Qt::red);
    WindowOf(again).Render();
    EXPECT_EQ(WindowOf(again).GetWindowRect(), QRect(200, 150, 50, 30));
    runtime.DeleteAllElements();

    // Told not to remember, a window reads and writes nothing.
    ASSERT_TRUE(runtime.SetWidgetOption(QZString("dontRememberWindowPosition"), true));
    ZebObjWindow* forgetful = AddWindow("");
    AddImage("c", forgetful, QSize(10, 10), Qt::red);
    Place(forgetful, 5, 6);
    EXPECT_EQ(WindowOf(forgetful).GetWindowRect(), QRect(5, 6, 10, 10));
    // Removes what the earlier window stored; a value found after the close could then only be a
    // new one.
    ZebRegDeleteValue(key);
    WindowOf(forgetful).Close();
    std::uint32_t type = 0;
    EXPECT_FALSE(ZebRegValueExists(key, type));
    ASSERT_TRUE(runtime.SetWidgetOption(QZString("dontRememberWindowPosition"), false));
}

TEST_F(WidgetWindowTest, APositionCarriedToAnotherMonitorKeepsTheContentsSize) {
    runtime.SetWidgetName(QZString("Moved"));
    // Stored on a monitor this display does not have.
    const QZBuffer bytes = ZebSerializePositions(
        {{QZScreenRect{-4000, 0, -2000, 1000}, QZScreenRect::FromQRect(QRect(-3900, 100, 70, 40))}});
    // Written before the window exists, as its first render is what reads the position.
    ZebRegWriteBinary(QZString("Widgets\\Moved\\Windows\\!!main!!\\Positions"), bytes.GetData(),
                      bytes.GetLength());
    ZebObjWindow* element = AddWindow("");
    AddImage("a", element, QSize(70, 40), Qt::red);
    QZWidgetWindow& window = WindowOf(element);
    window.Render();
    // Only sizes are compared, since where the window lands depends on the display the test runs
    // on.
    EXPECT_EQ(window.GetWindowRect().size(), QSize(70, 40));
    EXPECT_EQ(QSize(window.GetStoredWidth(), window.GetStoredHeight()), QSize(70, 40));
    EXPECT_EQ(window.GetPresentedImage().size(), QSize(70, 40));
}

// The older form is one rectangle for the whole widget. Were it read by each window, they would
// all open on the same spot.
TEST_F(WidgetWindowTest, OnlyTheFirstWindowReadsThePositionsOlderEnginesStored) {
    runtime.SetWidgetName(QZString("Old"));
    const QRect monitor = QZWindow::MonitorRects().front();
    // Placed inside the first monitor, because the record read back names the monitor the
    // rectangle belongs to.
    const QRect saved(monitor.left() + 30, monitor.top() + 40, 50, 30);
    // Stored as edges and not as a size, so right and bottom are left + 50 and top + 30.
    ZebRegWriteRect(QZString("Widgets\\Old\\WindowRect"),
                    QZEdgeRect{saved.left(), saved.top(), saved.left() + 50, saved.top() + 30});
    ZebObjWindow* first = AddWindow("");
    ZebObjWindow* second = AddWindow("second");
    std::vector<QZWindowPosition> list;
    WindowOf(first).ReadLegacyPositions(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].monitor, QZScreenRect::FromQRect(monitor));
    AddImage("a", first, QSize(10, 10), Qt::red);
    AddImage("b", second, QSize(10, 10), Qt::red);
    WindowOf(first).Render();
    WindowOf(second).Render();
    // Position and size both come from the old value, although the content is 10 by 10.
    EXPECT_EQ(WindowOf(first).GetWindowRect(), saved);
    EXPECT_EQ(WindowOf(second).GetStoredX(), -1);
}

TEST_F(WidgetWindowTest, TheSavedImageIsTheRenderedTree) {
    ZebObjWindow* element = AddWindow("main");
    // Half transparent, so the file has to keep the alpha and not just the colours.
    AddImage("a", element, QSize(30, 20), QColor(255, 0, 0, 128));
    AddImage("b", element, QSize(10, 10), Qt::blue, QPoint(15, 5));
    QZWidgetWindow& window = WindowOf(element);
    window.Render();
    const QString path = pictures.filePath("shot.png");
    ASSERT_TRUE(window.SaveImageTo(QZString(path.toUtf8().constData())));
    // QImage compares formats too, and a loaded file need not have the premultiplied one of the
    // presented image.
    const QImage saved = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(saved, window.GetPresentedImage());

    // Through the save dialog, answered by the environment.
    const QString chosen = pictures.filePath("chosen.png");
    ::setenv("QUILLOMATICS_MODAL", "auto", 1);
    ::setenv("QUILLOMATICS_MODAL_PATH", chosen.toUtf8().constData(), 1);
    // The two variables have to be set while the command runs, because the dialog is answered from
    // them.
    window.RunCommand(QZWidgetWindow::kCommandSaveImage);
    ::unsetenv("QUILLOMATICS_MODAL_PATH");
    ::unsetenv("QUILLOMATICS_MODAL");
    EXPECT_EQ(QImage(chosen).convertToFormat(QImage::Format_ARGB32_Premultiplied),
              window.GetPresentedImage());
}

// A duration of zero or less must end on the target just as a timed one does.
TEST_F(WidgetWindowTest, TheElementsFadesAndMovesEndExactlyAtTheirTargets) {
    ZebObjWindow* element = AddWindow("main");
    AddImage("a", element, QSize(10, 10), Qt::red);
    Place(element, 10, 20);
    for (int duration : {500, 0, -3}) {
        // The round before ended at opacity 0, so each starts again from full.
        element->SetOpacity(255);
        QZRef<ZebElementAnimation> fade = element->Fade(0, duration, 0);
        ASSERT_TRUE(fade);
        // Fade only returns the animation; nothing changes until it is run. The cast is unchecked
        // and relies on the element handing out a QZAnimation.
        static_cast<QZAnimation*>(fade.Get())->Run();
        EXPECT_EQ(element->GetOpacity(), 0) << duration;
        QZRef<ZebElementAnimation> move = element->MoveTo(101, 57, duration, 3);
        static_cast<QZAnimation*>(move.Get())->Run();
        // The move changes the element's offsets, and the render carries them over to the window.
        WindowOf(element).Render();
        EXPECT_EQ(WindowOf(element).GetWindowRect().topLeft(), QPoint(101, 57)) << duration;
        // Back to the starting point, so that the next duration has a distance to cover again.
        element->SetHOffset(10);
        element->SetVOffset(20);
    }
}

// Removal inside the window's own handler takes it out of the lists and closes its surface at
// once, but the object itself is deleted later, when no call of it is left on the stack.
TEST_F(WidgetWindowTest, AWindowRemovedByItsOwnHandlerGoesOnceTheHandlerReturned) {
    ZebObjWindow* element = AddWindow("main", {"onMouseDown"});
    AddImage("a", element, QSize(20, 20), Qt::red);
    Place(element, 0, 0);
    QZWidgetWindow* window = &WindowOf(element);
    runner.onRun = [&] { runtime.RemoveWindow(QZString("main")); };
    Press(*window, {5, 5});
    // The pointer may still be followed because the deletion is only queued.
    EXPECT_FALSE(window->IsCreated());
    EXPECT_TRUE(QZWidgetWindow::GetAllWidgetWindows().empty());
    EXPECT_EQ(QZWidgetWindow::GetMainWidgetWindow(), nullptr);
    // Runs the queued deletion within this test; the pointer must not be used afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WidgetWindowTest, AWindowRemovedInsideANestedLoopOfItsOwnHandlerLivesUntilTheHandlerReturned) {
    // A menu that is open, or a message box a handler shows, runs an event loop of its own; a script
    // run from there (a timer's) may remove the window whose handler is still on the stack.
    QPointer<QZWidgetWindow> window;
    bool aliveAfterLoop = false;
    // Plays the script that runs from within a nested loop. The second timer starts only after the
    // removal, so the loop takes another turn in which a deletion queued too simply would already
    // happen.
    const auto removeWindowInNestedLoop = [&] {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            runtime.RemoveWindow(QZString("main"));
            // The loop goes on a while, as an open menu does.
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        loop.exec();
        // Read before control goes back to the handler, which is the moment the window still has
        // to exist.
        aliveAfterLoop = !window.isNull();
    };
    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "context menu" : "handler");
        ZebObjWindow* element = AddWindow("main", {"onMouseDown"});
        AddImage("a", element, QSize(20, 20), Qt::red);
        Place(element, 0, 0);
        window = &WindowOf(element);
        aliveAfterLoop = false;
        // Declared inside the loop body, and the elements that list it are deleted before the body
        // ends.
        ZebObjContextMenuItem item;
        item.SetTitle(QZString("Item"));
        Act(item, "onSelect");
        element->SetContextMenuItems({&item});
        QZWidgetWindow::SetMenuPresenter([&](QZWidgetWindow&, const ZebMenu&, QPoint) {
            removeWindowInNestedLoop();
            // Chooses the item although its window is gone by now, which is the case the check on
            // the runs below is about.
            return QZWidgetWindow::kFirstItemCommand;
        });
        if (fromMenu) {
            Mouse(*window, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::NoModifier,
                  Qt::RightButton);
        } else {
            runner.onRun = removeWindowInNestedLoop;
            Press(*window, {5, 5});
            // The window this handler removes is gone, so it must not run again.
            runner.onRun = nullptr;
        }
        EXPECT_TRUE(aliveAfterLoop);
        EXPECT_TRUE(QZWidgetWindow::GetAllWidgetWindows().empty());
        EXPECT_EQ(QZWidgetWindow::GetLastClickedWindow(), nullptr);
        // The item of a window that went is not run.
        const Strings runs = TakeRuns();
        // Counts this one entry instead of comparing the whole log, as the two ways leave
        // different runs behind.
        EXPECT_EQ(std::count(runs.begin(), runs.end(), "ContextMenuItem/onSelect"), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Alive during the handler and gone now: the deletion was put off, not lost.
        EXPECT_TRUE(window.isNull());
        // The presenter refers to locals of this test and is set for the class, so it is taken
        // away before they go.
        QZWidgetWindow::SetMenuPresenter(nullptr);
        runtime.DeleteAllElements();
    }
}

}  // namespace
