/*
 * Checks how a QZWindow turns Qt events, timers and animations into calls on its views, its own
 * hooks and the widget runtime. Events are built by hand and sent straight to the window's
 * surface, and the outcome is read back from the fake runtime's events, the window's log, the
 * views' log or the presented image. Input tests add boxes and render before sending anything,
 * because the window's size and the pixels that accept input come from the rendered content. Fades
 * and animated moves run on a manual clock whose sleep hook samples each step. The tests outside
 * the fixture build their own window to look at real timers, the action runner and posted event
 * numbers.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QUrl>
#include <cstdlib>

#include "core/ZebActionRunner.h"
#include "platform/ZebClockManual.h"
#include "render/QZContainerView.h"
#include "render/QZWindow.h"
#include "render/ZebInputState.h"
#include "tests/render/gui/ViewTestSupport.h"

namespace {

using viewtest::BoxView;
using viewtest::Make;
using viewtest::MakeElement;
using viewtest::PixelAt;
using viewtest::Premultiplied;
using Strings = std::vector<std::string>;

// A window whose hooks say what happened to them.
class RecordingWindow : public QZWindow {
public:
    bool WantsMultiClick() override { return wantsMultiClick; }
    // The comma operator logs first and then yields the return value, as Note returns nothing. A
    // false here leaves the press unhandled, which is what lets a window drag begin.
    bool OnMouseDown(int x, int y) override { return Note("window down", x, y), takesPresses; }
    bool OnMouseUp(int x, int y) override { return Note("window up", x, y), true; }
    // Logs the click count with the point, then refuses, so the window has to carry on with an
    // ordinary release.
    bool OnMultiClick(int x, int y, int clicks) override {
        return Note("window multi " + std::to_string(clicks), x, y), false;
    }
    void OnMouseEnter() override { log.push_back("window enter"); }
    void OnMouseExit() override { log.push_back("window exit"); }
    void OnKeyDown() override { log.push_back("window keydown"); }
    void OnKeyUp() override { log.push_back("window keyup"); }
    bool CanDrag() override { return canDrag; }
    void OnDragEnd() override { log.push_back("drag end"); }

    Strings log;
    bool wantsMultiClick = false;
    // While this is false, a press that no view takes goes on to start a window drag if canDrag
    // allows it.
    bool takesPresses = false;
    bool canDrag = true;

private:
    void Note(const std::string& what, int x, int y) {
        log.push_back(what + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

class QZWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Click counting and the double-click time are shared by the whole process, and every test
        // restarts its timestamps at the same value. Without the reset, a press could count as a
        // continuation of the previous test's click.
        ZebEvent::ResetClickCounting();
        ZebInputState::Get().SetDoubleClickTime(500);
        ASSERT_TRUE(window.Create());
        // Only the position survives the first render of a non-empty content: the 10x10 size gives
        // way to the size of the content.
        window.SetFrame(QRect(100, 100, 10, 10));
    }
    // The input state outlives the fixture, so the 500 from SetUp must not stay behind for other
    // tests.
    void TearDown() override { ZebInputState::Get().SetDoubleClickTime(0); }

    // Returns a raw pointer, good only while the window or someone else holds a reference, since
    // the local one ends with this call. The view points at its element without owning it. The
    // element stays in the elements vector, and growing that vector moves the unique_ptr but not
    // the object.
    QZView* AddBox(const char* name, std::initializer_list<const char*> actions, QRect frame,
                   QColor color = QColor(Qt::red)) {
        elements.push_back(MakeElement(name, actions));
        auto view = Make<BoxView>(elements.back().get(), color, frame.size(), &viewLog);
        view->SetPosition(frame.topLeft());
        window.AddView(view.Get());
        return view.Get();
    }
    // A backdrop over the whole content, drawn but taking no input, so presses reach the window.
    void AddBackdrop(QSize size) {
        // No owning element means no actions, so the view takes no input itself. Its
        // half-transparent black still makes the pixels non-zero, and those are the ones where the
        // window accepts presses.
        auto view = Make<BoxView>(nullptr, QColor(0, 0, 0, 128), size);
        view->SetPosition(QPoint(0, 0));
        // Keeps the backdrop beneath the boxes, whatever order they are added in.
        view->SetZOrder(-100);
        window.AddView(view.Get());
    }
    // Sends one mouse event, with the global point worked out from where the window is at that
    // moment. After a drag has moved the window, the same local point therefore means another
    // place on the screen.
    void Mouse(QEvent::Type type, QPoint local, Qt::MouseButtons buttons = Qt::NoButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
        // Events are 10 ms apart, so the presses of two successive Click calls are 20 ms apart,
        // well within the 500 ms double-click time.
        time += 10;
        const QPoint global = window.GetWindowRect().topLeft() + local;
        // Qt names no button as the cause of a move; buttons held during it are given in the
        // button state instead.
        QMouseEvent event(type, QPointF(local), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(window.GetSurface(), &event);
    }
    void Press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, m);
    }
    // The button state stays empty because Qt reports the state after the event, when the released
    // button is no longer down.
    void Release(QPoint p) { Mouse(QEvent::MouseButtonRelease, p); }
    void Move(QPoint p, Qt::MouseButtons b = Qt::NoButton) { Mouse(QEvent::MouseMove, p, b); }
    void Click(QPoint p) {
        Press(p);
        Release(p);
    }
    void Key(QEvent::Type type, int key, const QString& text = QString(), bool repeat = false,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(type, key, modifiers, text, repeat);
        QCoreApplication::sendEvent(window.GetSurface(), &event);
    }

    Strings viewLog;  // outlives the views, which write to it
    std::vector<std::unique_ptr<ZebObject>> elements;
    viewtest::FakeRuntime runtime;
    // Declared after the log, the elements and the runtime, so it is destroyed before them, while
    // what its views point to still exists.
    RecordingWindow window;
    unsigned long time = 100000;
};

// The content is the union of the boxes: 30x20 at 0,0 and 40x50 at 20,10 reach 60 in both
// directions. The point 25,15 lies in both boxes and shows the opaque blue one that was added
// later, while 50,5 is right of the first box and above the second.
TEST_F(QZWindowTest, RenderPresentsTheTreeAtTheOriginAndSizesTheWindowToTheContent) {
    AddBox("a", {}, QRect(0, 0, 30, 20), QColor(255, 0, 0, 128));
    AddBox("b", {}, QRect(20, 10, 40, 50), QColor(Qt::blue));
    window.SetOpacity(255);
    window.Render();
    EXPECT_FALSE(window.IsDirty());
    EXPECT_EQ(window.GetWindowRect(), QRect(100, 100, 60, 60));
    EXPECT_EQ(window.GetContentRect(), QRect(0, 0, 60, 60));
    const QImage image = window.GetPresentedImage();
    ASSERT_EQ(image.size(), QSize(60, 60));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(PixelAt(image, 5, 5), Premultiplied(QColor(255, 0, 0, 128)));
    EXPECT_EQ(PixelAt(image, 25, 15), Premultiplied(Qt::blue));
    EXPECT_EQ(PixelAt(image, 50, 5), 0u);  // nothing drawn there stays fully transparent

    // The constant alpha is baked into what the window system gets.
    window.SetOpacity(128);
    // The blue pixel was fully opaque, so its alpha becomes 255 * 128 / 255 = 128. The tolerance
    // of 1 allows for rounding.
    EXPECT_NEAR(qAlpha(PixelAt(window.GetPresentedImage(), 25, 15)), 128, 1);
}

TEST_F(QZWindowTest, AnEmptyContentRendersNothingButClearsTheDirtyFlag) {
    QZView* box = AddBox("a", {}, QRect(0, 0, 30, 20));
    window.Render();
    // Both the count and the image are kept from before the removal, to show that a render without
    // views leaves the last presented frame in place instead of presenting an empty one.
    const int presents = window.GetSurface()->PresentCount();
    const QImage before = window.GetPresentedImage();
    window.RemoveView(box);
    window.Invalidate();
    window.Render();
    EXPECT_FALSE(window.IsDirty());
    EXPECT_EQ(window.GetSurface()->PresentCount(), presents);
    EXPECT_EQ(window.GetPresentedImage(), before);
    EXPECT_EQ(window.GetContentRect(), QRect());
}

TEST_F(QZWindowTest, PressesMovesAndReleasesReachThePressedViewOnly) {
    AddBox("img", {"onMouseDown", "onMouseUp", "onMouseMove"}, QRect(10, 10, 20, 20));
    AddBox("hover", {"onMouseEnter", "onMouseExit"}, QRect(40, 10, 20, 20));
    window.Render();
    Move({45, 15});  // over "hover": enter only, no move
    Move({15, 15});  // to "img": exit from "hover"; "img" wants no enter
    Press({15, 15});
    Move({18, 19}, Qt::LeftButton);
    Move({50, 15}, Qt::LeftButton);  // outside "img", still its press
    Release({50, 15});
    Move({16, 16});  // no press: no move event
    // Hover and press are tracked apart. While "img" holds the press, the pointer entering "hover"
    // still raises its enter, but the move and the release go to "img". The exit from "hover"
    // comes only with the last move, back to 16,16.
    EXPECT_EQ(runtime.Labels(),
              (Strings{"hover/onMouseEnter", "hover/onMouseExit", "img/onMouseDown", "img/onMouseMove",
                       "hover/onMouseEnter", "img/onMouseMove", "img/onMouseUp", "hover/onMouseExit"}));
    const auto& down = runtime.events[2];
    EXPECT_EQ(down.type, ZebEvent::kMouseDown);
    EXPECT_EQ(down.viewPoint, QPoint(5, 5));
    EXPECT_EQ(down.clicks, 1);
    EXPECT_EQ(runtime.events[3].type, ZebEvent::kMouseMoved);
    // Points are relative to the view at 10,10, so 18,19 becomes 8,9. The release at 50,15 becomes
    // 40,5, which lies outside the 20x20 view and is not clamped.
    EXPECT_EQ(runtime.events[3].viewPoint, QPoint(8, 9));
    EXPECT_EQ(runtime.events[6].viewPoint, QPoint(40, 5));
    EXPECT_EQ(window.log, (Strings{"window enter"}));
}

TEST_F(QZWindowTest, ASecondClickBecomesAMultiClickAtTheRelease) {
    AddBox("img", {"onMouseDown", "onMouseUp", "onMultiClick"}, QRect(0, 0, 20, 20));
    window.Render();
    Click({5, 5});
    Click({5, 5});
    // The second press raises no second onMouseDown, and its release raises onMultiClick in place
    // of onMouseUp. That event still has the mouse-up type and carries the count 2.
    EXPECT_EQ(runtime.Labels(), (Strings{"img/onMouseDown", "img/onMouseUp", "img/onMultiClick"}));
    EXPECT_EQ(runtime.events.back().clicks, 2);
    EXPECT_EQ(runtime.events.back().type, ZebEvent::kMouseUp);
}

TEST_F(QZWindowTest, AMultiClickTheWindowRefusesEndsAsAnOrdinaryRelease) {
    AddBackdrop(QSize(40, 40));
    window.wantsMultiClick = true;
    // Without this the first press would start a window drag, and its release would end that drag.
    window.takesPresses = true;
    window.Render();
    Click({5, 5});
    // One pixel away from the first click still counts as the same multi-click. The second press
    // logs no "window down", and the refused multi-click falls back to "window up" at the same
    // point.
    Click({6, 6});
    EXPECT_EQ(window.log,
              (Strings{"window down 5,5", "window up 5,5", "window multi 2 6,6", "window up 6,6"}));
}

TEST_F(QZWindowTest, UnhandledPressesDragTheWindow) {
    AddBox("img", {"onMouseDown"}, QRect(20, 0, 20, 20));
    AddBackdrop(QSize(40, 40));
    window.Render();
    ASSERT_EQ(window.GetWindowRect(), QRect(100, 100, 40, 40));
    // Taken before the drag so that the whole of it, two moves included, can be shown to add at
    // most one position record.
    const size_t recordsBefore = window.GetPositions().size();

    Press({5, 5});  // on drawn space that takes no input
    EXPECT_TRUE(window.IsDragging());
    // The grabbed point 5,5 stays under the pointer. Local 15,25 is 10,20 further on, so the
    // window goes from 100,100 to 110,120. From there local 20,20 is 15,15 past the grabbed point,
    // which gives 125,135.
    Move({15, 25}, Qt::LeftButton);
    EXPECT_EQ(window.GetWindowRect().topLeft(), QPoint(110, 120));
    Move({20, 20}, Qt::LeftButton);  // relative to the window's new place
    EXPECT_EQ(window.GetWindowRect().topLeft(), QPoint(125, 135));
    Release({20, 20});
    EXPECT_FALSE(window.IsDragging());
    EXPECT_EQ(window.log.back(), "drag end");
    ASSERT_FALSE(window.GetPositions().empty());
    EXPECT_EQ(window.GetPositions().back().window.ToQRect(), QRect(125, 135, 40, 40));
    EXPECT_LE(window.GetPositions().size(), recordsBefore + 1);

    // Control drags even over a view that takes presses.
    Press({25, 5}, Qt::ControlModifier);
    EXPECT_TRUE(window.IsDragging());
    Release({25, 5});
    // The box at 20,0 has an onMouseDown action, yet the Control press at 25,5 raised nothing for
    // it: the drag is decided before views are asked.
    EXPECT_TRUE(runtime.events.empty());

    // A window that may not be dragged stays where it is.
    window.canDrag = false;
    Press({5, 5});
    EXPECT_FALSE(window.IsDragging());
    Release({5, 5});
}

TEST_F(QZWindowTest, PressesOnTransparentPixelsPassThrough) {
    AddBox("img", {"onMouseDown"}, QRect(20, 20, 20, 20));
    window.Render();  // content 40x40, only the lower right quarter drawn
    Press({5, 5});
    EXPECT_FALSE(window.IsDragging());
    EXPECT_EQ(window.log, Strings{});
    Release({5, 5});  // its press went to what lies below, and so does the release
    EXPECT_EQ(window.log, Strings{});
    Press({25, 25});
    Release({25, 25});
    // The fake runtime records every event raised, whether or not the element has an action for it.
    EXPECT_EQ(runtime.Labels(), (Strings{"img/onMouseDown", "img/onMouseUp"}));
    // The surface answers the same question directly: 5,5 is inside the 40x40 content but undrawn,
    // and 25,25 is on the box.
    EXPECT_FALSE(window.GetSurface()->AcceptsInputAt({5, 5}));
    EXPECT_TRUE(window.GetSurface()->AcceptsInputAt({25, 25}));
}

TEST_F(QZWindowTest, AHandlerThatRemovesItsViewLeavesNothingDangling) {
    // Removing a view from its own press handler must neither free it during the call nor let it
    // hear later events. The window's pressed and hovered references keep it alive until input has
    // moved on.
    QZView* img =
        AddBox("img", {"onMouseDown", "onMouseUp", "onMouseEnter", "onMouseExit"}, QRect(0, 0, 20, 20));
    AddBackdrop(QSize(40, 40));
    window.Render();
    viewLog.clear();
    runtime.onEvent = [&](const viewtest::RecordedEvent& e) {
        if (e.event == "onMouseDown") window.RemoveView(img);  // the window held the last other reference
    };
    Move({5, 5});
    Press({5, 5});
    EXPECT_EQ(viewLog, (Strings{"detached"}));  // still alive: the window holds it as pressed and hovered
    Move({6, 6}, Qt::LeftButton);
    // The pressed view has left the window, so the release goes to the window's own hook instead,
    // which logs "window up 6,6".
    Release({6, 6});
    // Leaving the surface ends the hover as well, so by then neither the press nor the hover keeps
    // the view alive.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window.GetSurface(), &leave);
    // The removed view heard nothing more, and is gone once the window let go of it.
    EXPECT_EQ(runtime.Labels(), (Strings{"img/onMouseEnter", "img/onMouseDown"}));
    EXPECT_EQ(viewLog, (Strings{"detached", "destroyed"}));
    EXPECT_EQ(window.log, (Strings{"window enter", "window up 6,6", "window exit"}));
}

TEST_F(QZWindowTest, KeysWithoutKeyFocusRaiseKeyDownOnTheCharacterAndKeyUp) {
    window.Render();
    Key(QEvent::KeyPress, Qt::Key_A, "a");
    EXPECT_EQ(ZebEvent::Current().GetType(), ZebEvent::kKeyDown);
    EXPECT_EQ(ZebEvent::Current().GetCharacter(), u'a');
    EXPECT_EQ(ZebEvent::Current().GetKeyCode(), 0x41);
    Key(QEvent::KeyRelease, Qt::Key_A, "a");
    EXPECT_EQ(ZebEvent::Current().GetType(), ZebEvent::kKeyUp);
    // An arrow types no character: no key-down hook, and its key-up reports the last character.
    Key(QEvent::KeyPress, Qt::Key_Left);
    Key(QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(ZebEvent::Current().GetCharacter(), u'a');
    // Qt::Key_Left has quite another value, so this shows the translation to the Windows
    // virtual-key code, 0x25 for the left arrow. For letters such as A the two numberings agree at
    // 0x41.
    EXPECT_EQ(ZebEvent::Current().GetKeyCode(), 0x25);
    // A held key: its repeats are key-downs, and only the real release is a key-up.
    Key(QEvent::KeyPress, Qt::Key_B, "b");
    Key(QEvent::KeyRelease, Qt::Key_B, "b", true);
    Key(QEvent::KeyPress, Qt::Key_B, "b", true);
    Key(QEvent::KeyRelease, Qt::Key_B, "b");
    // Alt combinations belong to the system.
    Key(QEvent::KeyPress, Qt::Key_F, "f", false, Qt::AltModifier);
    // In order: A gives a down and an up, the arrow only an up, and B two downs, for the press and
    // its repeat, then one up. The repeat's release and the Alt press add nothing.
    EXPECT_EQ(window.log, (Strings{"window keydown", "window keyup", "window keyup", "window keydown",
                                   "window keydown", "window keyup"}));
}

TEST_F(QZWindowTest, TheKeyFocusViewTakesKeysAndTheWheel) {
    QZView* area = AddBox("area", {}, QRect(0, 0, 20, 20));
    window.Render();
    viewLog.clear();
    window.SetKeyFocusView(area);
    // One press reaches the view twice, as a keydown with 13 in first place and then as a keypress
    // with 13 in second place. The window's own key hooks stay silent while a view has key focus.
    Key(QEvent::KeyPress, Qt::Key_Return, "\r");
    Key(QEvent::KeyRelease, Qt::Key_Return, "\r");
    // Fixed here so that the expected scroll amounts don't depend on the desktop's setting.
    QGuiApplication::styleHints()->setWheelScrollLines(3);
    // Only the sign of the delta counts: 120 scrolls by -3 lines and -240 by 3, not 6. A zero
    // delta reaches the view as no scroll at all.
    for (int delta : {120, -240, 0}) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(105, 105), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.GetSurface(), &wheel);
    }
    // Losing the focus of the window system also clears the key focus view, which hears "focus
    // lost" as its last call.
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(window.GetSurface(), &focusOut);
    EXPECT_EQ(window.GetKeyFocusView(), nullptr);
    EXPECT_EQ(viewLog, (Strings{"focus gained", "keydown 13 0", "keypress 0 13", "keyup 13 0", "scroll -3",
                                "scroll 3", "focus lost"}));
    EXPECT_EQ(window.log, Strings{});
}

TEST_F(QZWindowTest, DragsReachTheViewThatTakesThemWithTheDragData) {
    AddBox("drop", {"onDragEnter", "onDragExit", "onDragDrop"}, QRect(0, 0, 20, 20));
    AddBox("plain", {}, QRect(20, 0, 20, 20));
    window.Render();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/home/u/a.txt")});
    // Sends an enter or a move, as the type says, and folds the answer into one value: the drop
    // action if the event was accepted, otherwise IgnoreAction.
    auto drag = [&](QEvent::Type type, QPoint at) {
        QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier,
                             type);
        QCoreApplication::sendEvent(window.GetSurface(), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    drag(QEvent::DragEnter, {25, 5});
    EXPECT_EQ(drag(QEvent::DragMove, {25, 5}), Qt::IgnoreAction);  // nobody there takes drags
    EXPECT_EQ(drag(QEvent::DragMove, {5, 5}), Qt::CopyAction);
    // A further move inside the same view is accepted again but raises no second onDragEnter, as
    // the labels below show.
    EXPECT_EQ(drag(QEvent::DragMove, {6, 6}), Qt::CopyAction);
    QDropEvent drop(QPointF(6, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.GetSurface(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // A drop is followed by an exit, so a handler that undoes its highlight on exit needs no
    // special case for drops.
    EXPECT_EQ(runtime.Labels(), (Strings{"drop/onDragEnter", "drop/onDragDrop", "drop/onDragExit"}));
    for (const auto& e : runtime.events) EXPECT_EQ(e.dragKind, ZebDragData::kFiles) << e.event;
    // The current drag data lasts only as long as the drag. It is cleared after a drop and,
    // further down, after a leave.
    EXPECT_EQ(ZebDragData::Current().GetKind(), ZebDragData::kNone);

    runtime.events.clear();
    drag(QEvent::DragEnter, {5, 5});
    drag(QEvent::DragMove, {5, 5});
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window.GetSurface(), &leave);
    EXPECT_EQ(runtime.Labels(), (Strings{"drop/onDragEnter", "drop/onDragExit"}));
    EXPECT_EQ(ZebDragData::Current().GetKind(), ZebDragData::kNone);
}

TEST_F(QZWindowTest, AKeyFocusViewThatDestroysTheWindowEndsTheKey) {
    // A text area whose key-down handler closes the widget, as Escape often does.
    class ClosingArea : public BoxView {
    public:
        ClosingArea(QZWindow& window, Strings* log)
            : BoxView(nullptr, QColor(Qt::red), QSize(20, 20), log), m_window(window) {}
        // Logs the key through the base class first, then destroys the window while that window is
        // still dispatching the key.
        bool OnKeyDown(const ZebKeyMessage& m) override {
            BoxView::OnKeyDown(m);
            m_window.Destroy();
            return true;
        }

    private:
        QZWindow& m_window;
    };
    // This reference keeps the area alive past Destroy, which is why the log below ends with
    // "detached" and has no "destroyed".
    auto area = Make<ClosingArea>(window, &viewLog);
    window.AddView(area.Get());
    window.Render();
    window.SetKeyFocusView(area.Get());
    viewLog.clear();
    Key(QEvent::KeyPress, Qt::Key_Escape, "\x1b");
    EXPECT_FALSE(window.IsCreated());
    // The character of that key reaches neither the area nor the destroyed window's own hook.
    EXPECT_EQ(viewLog, (Strings{"keydown 27 0", "focus lost", "detached"}));
    EXPECT_EQ(window.log, Strings{});
}

TEST_F(QZWindowTest, AKeyFocusViewThatLeftTheWindowHearsNothingWhenTheWindowGoes) {
    QZView* area = AddBox("area", {}, QRect(0, 0, 20, 20));
    window.SetKeyFocusView(area);
    window.RemoveView(area);  // the window's focus now holds the last reference
    viewLog.clear();
    // The area is no longer in the window, so it is released without a "focus lost". A focused
    // view that is still attached does hear one, as the closing area above shows.
    window.Destroy();
    EXPECT_EQ(viewLog, Strings{"destroyed"});
}

TEST_F(QZWindowTest, DragHandlersThatDeleteElementsLeaveTheirViewsUncalled) {
    QZView* bin = AddBox("bin", {"onDragEnter", "onDragExit", "onDragDrop"}, QRect(0, 0, 20, 20));
    QZView* next = AddBox("next", {"onDragEnter", "onDragExit", "onDragDrop"}, QRect(20, 0, 20, 20));
    window.Render();
    runtime.onEvent = [&](const viewtest::RecordedEvent& e) {
        // Leaving one view takes the next out of the window.
        if (e.Label() == "bin/onDragExit") window.RemoveView(next);
        // A drop deletes its own element, which takes the view out; the element is gone at once.
        if (e.Label() == "bin/onDragDrop") {
            // Read before the removal, because bin is a raw pointer and taking the view out may
            // end its life.
            ZebObject* owner = bin->GetOwner();
            window.RemoveView(bin);
            std::erase_if(elements, [owner](const auto& element) { return element.get() == owner; });
        }
    };
    QMimeData data;
    data.setText("t");
    auto drag = [&](QEvent::Type type, QPoint at) {
        QDragMoveEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier, type);
        QCoreApplication::sendEvent(window.GetSurface(), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    drag(QEvent::DragEnter, {5, 5});
    drag(QEvent::DragMove, {5, 5});
    // Moving from "bin" to "next" raises the exit first, and that handler removes "next". The
    // target has to be checked again afterwards, so "next" gets no onDragEnter and the move is
    // refused.
    EXPECT_EQ(drag(QEvent::DragMove, {25, 5}), Qt::IgnoreAction);  // the view there went with its element
    EXPECT_EQ(drag(QEvent::DragMove, {5, 5}), Qt::CopyAction);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.GetSurface(), &drop);
    // The drop counts as accepted although its handler deleted the target. The exit that normally
    // follows a drop is left out, since the element it would go to no longer exists.
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(runtime.Labels(),
              (Strings{"bin/onDragEnter", "bin/onDragExit", "bin/onDragEnter", "bin/onDragDrop"}));
    EXPECT_TRUE(window.GetRootView()->GetSubviews().empty());
}

TEST_F(QZWindowTest, FadesRunToTheirEndAndKeepTheOpacityForTheNextShow) {
    ZebClockManual clock;
    ZebScopedClock scoped(clock);
    AddBox("a", {}, QRect(0, 0, 10, 10), QColor(Qt::white));
    // A value below 255 shows that a fade runs to the window's set opacity and not to fully
    // opaque.
    window.SetOpacity(200);
    std::vector<int> alphas;
    // Runs at each sleep of the fade, so alphas holds one sample of the surface's alpha for each
    // step.
    clock.SetSleepHook([&](std::int64_t) { alphas.push_back(window.GetSurface()->ConstantAlpha()); });
    window.FadeIn();
    EXPECT_TRUE(window.IsVisible());
    EXPECT_EQ(window.GetOpacity(), 200);
    EXPECT_EQ(window.GetSurface()->ConstantAlpha(), 200);
    EXPECT_NEAR(qAlpha(PixelAt(window.GetPresentedImage(), 5, 5)), 200, 1);
    ASSERT_GE(alphas.size(), 30u);  // 350 ms in steps of at least 10
    EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
    EXPECT_LT(alphas.front(), 10);
    EXPECT_GE(clock.TotalSlept(), 350);

    alphas.clear();
    window.FadeOut();
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ(window.GetOpacity(), 200);
    // Only the surface's alpha goes to 0. The window's own opacity stays 200, so the next show has
    // a value to fade up to.
    EXPECT_EQ(window.GetSurface()->ConstantAlpha(), 0);
    // Ascending order read backwards means the samples never rise during the fade out.
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend()));
    const int sleeps = clock.SleepCount();
    window.FadeOut();  // hidden already: nothing
    EXPECT_EQ(clock.SleepCount(), sleeps);
}

TEST_F(QZWindowTest, TheAnimatedMoveEasesToItsTarget) {
    ZebClockManual clock;
    ZebScopedClock scoped(clock);
    AddBox("a", {}, QRect(0, 0, 10, 10));
    window.Render();
    std::vector<QPoint> path;
    clock.SetSleepHook([&](std::int64_t) { path.push_back(window.GetWindowRect().topLeft()); });
    window.AnimatedMoveTo(300, 100, 5);
    EXPECT_EQ(window.GetWindowRect().topLeft(), QPoint(300, 100));
    EXPECT_GE(clock.TotalSlept(), 500);
    // Guards the indexes below: with 3 samples, size / 2 + 1 is 2, the last one, while with 2
    // samples it would already be past the end.
    ASSERT_GE(path.size(), 3u);
    const int firstStep = path[1].x() - path[0].x();
    const int middleStep = path[path.size() / 2 + 1].x() - path[path.size() / 2].x();
    EXPECT_LT(firstStep, middleStep);  // slow at the start, fast in the middle
}

TEST_F(QZWindowTest, CloseFadesAndDestroysOnlyWithDestroyOnClose) {
    ZebClockManual clock;
    ZebScopedClock scoped(clock);
    AddBox("a", {}, QRect(0, 0, 10, 10));
    window.ShowWindow(true);
    // At opacity 0 a fade would change nothing, so closing must not sleep. Without
    // destroy-on-close the window also stays created.
    window.SetOpacity(0);
    window.Close();
    EXPECT_EQ(clock.SleepCount(), 0);  // nothing to fade
    EXPECT_TRUE(window.IsCreated());

    // A close request from the window system, for a window that deletes itself once closed.
    auto* closing = new RecordingWindow();
    QPointer<QObject> watch(closing);
    ASSERT_TRUE(closing->Create());
    closing->SetDestroyOnClose(true);
    closing->ShowWindow(true);
    QCloseEvent request;
    QCoreApplication::sendEvent(closing->GetSurface(), &request);
    EXPECT_TRUE(closing->IsCreated());  // handled once the request has returned
    QCoreApplication::processEvents();
    // Deferred deletes posted outside a running event loop are not handled by processEvents, so
    // they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(QZWindowTest, AHandlerMayDestroyTheWindowItIsHandlingInputFor) {
    AddBox("img", {"onMouseDown"}, QRect(0, 0, 20, 20));
    window.Render();
    window.ShowWindow(true);
    // Destroys the window in the middle of its own press handling. The surface is still inside
    // sendEvent at that moment, so its deletion has to wait for the deferred delete that is
    // flushed below.
    runtime.onEvent = [&](const viewtest::RecordedEvent&) { window.Destroy(); };
    QPointer<QObject> surface(window.GetSurface());
    Press({5, 5});
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(runtime.Labels(), Strings{"img/onMouseDown"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(surface.isNull());
}

TEST_F(QZWindowTest, TheAboutCommandShowsThePlainBoxWhenThereIsNoAboutBox) {
    ::setenv("QUILLOMATICS_MODAL", "auto:1", 1);
    ::testing::internal::CaptureStderr();
    // With the variable set to answer automatically, the box needs no user, and its title, text
    // and buttons can be read from stderr.
    window.OnAboutCommand();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("title \"Quillomatics\" text \"This Widget does not have an About Box.\" "
                           "buttons [\"OK\"] -> 1"),
              std::string::npos)
        << printed;
    runtime.hasAboutBox = true;
    ::testing::internal::CaptureStderr();
    window.OnAboutCommand();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The runtime is asked on both calls. The plain box appears only when it has no about box to
    // show, as on the first.
    EXPECT_EQ(runtime.aboutRequests, 2);
    ::unsetenv("QUILLOMATICS_MODAL");
}

TEST_F(QZWindowTest, TheCursorAndTooltipFollowTheViewUnderThePointer) {
    QZView* link = AddBox("link", {"onMouseUp"}, QRect(0, 0, 20, 20));
    link->SetTooltip(QZString("Open the link"));
    // Makes 40,5 a drawn point of the window with no link under it, so the second move shows the
    // cursor and tooltip going back to their defaults.
    AddBackdrop(QSize(60, 20));
    window.Render();
    Move({5, 5});
    EXPECT_EQ(window.GetCursorShape(), Qt::PointingHandCursor);
    EXPECT_EQ(window.GetTooltipText(), QZString("Open the link"));
    Move({40, 5});
    EXPECT_EQ(window.GetCursorShape(), Qt::ArrowCursor);
    EXPECT_TRUE(window.GetTooltipText().IsEmpty());
}

TEST_F(QZWindowTest, RenderRequestsAreCoalescedThroughTheEventQueue) {
    QZView* box = AddBox("a", {}, QRect(0, 0, 10, 10));
    // Flushes the render request left by adding the box, so that only the three changes below can
    // account for the next present.
    QCoreApplication::processEvents();
    const int presents = window.GetSurface()->PresentCount();
    box->SetOpacity(10);
    box->SetPosition(QPoint(1, 1));
    window.Invalidate();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.GetSurface()->PresentCount(), presents + 1);
    // The 10x10 box moved to 1,1 reaches to 11, so the single render already includes the last
    // change.
    EXPECT_EQ(window.GetWindowRect().size(), QSize(11, 11));
}

}  // namespace

namespace {

TEST(QZWindowTimers, ATimerCallbackRunsUntilKilledAndAnIdReplacesItsTimer) {
    QZWindow window;
    ASSERT_TRUE(window.Create());
    struct Counts {
        int first = 0;
        int second = 0;
    } counts;
    // Captures nothing, so it can be passed as a plain function pointer. The counters travel
    // through the data argument instead.
    auto first = [](unsigned id, void* data) {
        EXPECT_EQ(id, 7u);
        ++static_cast<Counts*>(data)->first;
    };
    auto second = [](unsigned, void* data) { ++static_cast<Counts*>(data)->second; };
    window.SetTimerCallback(7, 1, first, &counts);  // raised to the shortest period
    QElapsedTimer clock;
    clock.start();
    // The 5 second limit turns a timer that never fires into a failed check instead of a hang.
    while (counts.first < 2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(counts.first, 2);
    EXPECT_GE(clock.elapsed(), 10);
    // Setting the same id again replaces the first timer. No events run before firstCount is read,
    // so any later call of the first callback would show up.
    window.SetTimerCallback(7, 10, second, &counts);
    const int firstCount = counts.first;
    while (counts.second < 1 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(counts.first, firstCount);
    window.KillTimerCallback(7);
    const int secondCount = counts.second;
    // 60 ms is six periods of the 10 ms timer, long enough for one that was still alive to fire.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(counts.second, secondCount);
}

}  // namespace

namespace {

TEST(QZWindowRuntime, APressRunsTheElementsActionThroughTheWidgetRuntime) {
    struct Runner final : ZebActionRunner {
        std::vector<std::string> labels;
        bool DoRunAction(const ZebAction&, ZebObject*, const char* label, bool) override {
            labels.emplace_back(label);
            return true;
        }
    } runner;
    ZebSetActionRunner(&runner);
    QZWindow window;
    ASSERT_TRUE(window.Create());
    auto element = MakeElement("img", {"onMouseDown"});
    auto view = Make<BoxView>(element.get(), QColor(Qt::red), QSize(20, 20));
    view->SetPosition(QPoint(0, 0));
    window.AddView(view.Get());
    window.Render();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window.GetSurface(), &press);
    // The runner is a local object behind a global pointer, so it has to be unset before it goes
    // out of scope.
    ZebSetActionRunner(nullptr);
    EXPECT_EQ(runner.labels, (std::vector<std::string>{"img/onMouseDown"}));
    // Element and view are declared after the window and so are destroyed before it. Removing the
    // view here keeps the window from holding one whose element is gone.
    window.RemoveView(view.Get());
}

}  // namespace

namespace {

// The window's own posted events must not take the numbers of messages subclasses handle
// themselves: a widget window takes User + 2 for its finished background commands.
TEST(QZWindowEvents, AScreenChangeIsNotTakenForAMessageOfTheSubclass) {
    class Window : public QZWindow {
    public:
        void OnScreenChanged() override { ++screenChanges; }
        int screenChanges = 0;
        int commandsDone = 0;

    protected:
        // Catches the subclass's message before the base class sees it, so a window event posted
        // under the same number would be counted here by mistake.
        bool event(QEvent* event) override {
            if (event->type() == static_cast<QEvent::Type>(QEvent::User + 2)) {
                ++commandsDone;
                return true;
            }
            return QZWindow::event(event);
        }
    } window;
    ASSERT_TRUE(window.Create());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Emits the screen's signal by hand in place of a real change. The window's hook is checked
    // only after the event queue has run.
    emit screen->availableGeometryChanged(screen->availableGeometry());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.screenChanges, 1);
    EXPECT_EQ(window.commandsDone, 0);
    // Shows that the number does reach the subclass, as the zero above would prove nothing if the
    // counter never worked. The event queue takes ownership of the new event.
    QCoreApplication::postEvent(&window, new QEvent(static_cast<QEvent::Type>(QEvent::User + 2)));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.screenChanges, 1);
    EXPECT_EQ(window.commandsDone, 1);
}

}  // namespace
