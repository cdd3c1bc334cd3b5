// system.event through a real widget window on the offscreen platform: input sent to the window
// becomes the current event, the element under it (an image, or the window itself for keys) runs its
// script handler, and the handler reads the event's fields from system.event at that moment.
#include "script/ZebJSEvent.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "RenderedScriptTest.h"
#include "core/ZebWidgetRuntime.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebEvent.h"
#include "render/ZebInputState.h"
#include "script/ZebJSWindow.h"

namespace {

using Strings = std::vector<std::string>;

// A widget window made by the script, with an image in it; the handlers write the fields of
// system.event they are asked for into `seen`.
class ZebJSEventTest : public script_test::RenderedScriptTest {
protected:
    // The base comes first because the script below needs its engine and factories. Click
    // counting, the current event and the double-click time are reached through static calls and
    // outlive a test, so they are set afresh here, or an earlier test's click could count as the
    // first half of a double click.
    void SetUp() override {
        RenderedScriptTest::SetUp();
        ZebEvent::ResetClickCounting();
        ZebEvent::Current() = ZebEvent();
        ZebInputState::Get().SetDoubleClickTime(500);
        const std::string picture = WritePng("box.png", 20, 20);
        // The picture is 20 by 20 and sits at 10,10, so window point 15,12 is image point 5,2.
        // note(fields) returns a handler that pushes one string such as "x=5 y=2", with arrays
        // written as [a|b].
        const std::string script =
            "var seen = []; var w = new Window(); var img = new Image(w); img.src = '" + picture +
            "'; img.hOffset = 10; img.vOffset = 10; img.tracking = 'rectangle';"
            "function note(fields) { return function () { seen.push(fields.map(function (f) {"
            "  var v = system.event[f]; return f + '=' + (Array.isArray(v) ? '[' + v.join('|') + ']' : v);"
            "}).join(' ')); }; }";
        ASSERT_TRUE(Run(script.c_str()));
        // The native window can be looked up only after the script has made w. The pointer is not
        // owned and relies on the script's global keeping the window alive.
        window = QZWidgetWindow::Of(NativeOf<ZebJSWindow>("w"));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsCreated());
    }
    void TearDown() override {
        ZebInputState::Get().SetDoubleClickTime(0);
        RenderedScriptTest::TearDown();
    }

    // Sends one mouse event at a point of the window. Each call moves the timestamp on by 10, so a
    // few calls in a row stay well within the double-click time of 500.
    void Mouse(QEvent::Type type, QPoint local, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        time += 10;
        const QPoint global = window->GetWindowRect().topLeft() + local;
        // Qt reports here the buttons held after the event: the left one for a press, none for a
        // release or a move. The button that caused the event is passed separately, and a move has
        // none.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(local), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(window->GetSurface(), &event);
    }
    void Key(QEvent::Type type, int key, const QString& text,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(window->GetSurface(), &event);
    }
    // Reads the entries one at a time through Eval, so an entry may hold blanks, commas or a
    // carriage return without being split.
    Strings Seen() {
        Strings seen;
        const int count = std::stoi(Eval("seen.length"));
        for (int i = 0; i < count; ++i) seen.push_back(Eval(("seen[" + std::to_string(i) + "]").c_str()));
        return seen;
    }

    QZWidgetWindow* window = nullptr;
    unsigned long time = 100000;
};

TEST_F(ZebJSEventTest, MouseEventsShowTheirPointsInEveryFrameTheirClicksAndModifiers) {
    ASSERT_TRUE(
        Run("img.onMouseEnter = note(['type', 'x', 'y', 'clickCount']);"
            "img.onMouseDown = note(['type', 'screenX', 'screenY', 'hOffset', 'vOffset', 'x', 'y', "
            "'clickCount', 'modifiers']);"
            "img.onMouseUp = note(['type', 'clickCount', 'modifiers']);"
            "img.onMultiClick = note(['type', 'clickCount']);"));
    const QPoint origin = window->GetWindowRect().topLeft();
    // The window's position is read rather than assumed, so the expected screen point holds
    // wherever the platform places the window.
    const std::string screen =
        "screenX=" + std::to_string(origin.x() + 15) + " screenY=" + std::to_string(origin.y() + 12);
    // The move brings the pointer onto the image, so the enter handler runs while the current
    // event is still of type mousemoved.
    Mouse(QEvent::MouseMove, {15, 12});
    Mouse(QEvent::MouseButtonPress, {15, 12}, Qt::ShiftModifier | Qt::AltModifier);
    Mouse(QEvent::MouseButtonRelease, {15, 12});
    // This press follows 20 after the first one and counts as the second of a double click.
    // Neither onMouseDown nor onMouseUp records the second pair; onMultiClick alone does, at the
    // release.
    Mouse(QEvent::MouseButtonPress, {15, 12});
    Mouse(QEvent::MouseButtonRelease, {16, 12});
    EXPECT_EQ(Seen(), (Strings{
                          "type=mousemoved x=5 y=2 clickCount=0",
                          "type=mousedown " + screen +
                              " hOffset=15 vOffset=12 x=5 y=2 clickCount=1 "
                              "modifiers=shift+option",
                          "type=mouseup clickCount=1 modifiers=",
                          "type=mouseup clickCount=2",  // the release that ends a double click
                      }));

    // A wheel turn makes no event of its own: the last one stays current.
    ASSERT_TRUE(Run("seen = [];"));
    QWheelEvent wheel(QPointF(15, 12), QPointF(origin + QPoint(15, 12)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window->GetSurface(), &wheel);
    // The x of 6 comes from the last release, at 16 in the window less the image's offset of 10. A
    // wheel event taken as current would have given 5.
    EXPECT_EQ(Eval("[system.event.type, system.event.x].join()"), "mouseup,6");
}

TEST_F(ZebJSEventTest, KeyEventsShowTheCharacterItsKeyNameAndCapsLockHeld) {
    ASSERT_TRUE(
        Run("w.onKeyDown = note(['type', 'key', 'keyString', 'modifiers', 'clickCount']);"
            "w.onKeyUp = note(['type', 'keyString']);"));
    Key(QEvent::KeyPress, Qt::Key_Return, "\r");
    Key(QEvent::KeyRelease, Qt::Key_Return, "\r");
    // Caps Lock adds no entry of its own, and no release is sent for it, so it still counts as
    // held when A is pressed and appears before shift in the modifiers. Return has a key name,
    // while A is shown by its character code, 0x41.
    Key(QEvent::KeyPress, Qt::Key_CapsLock, "");
    Key(QEvent::KeyPress, Qt::Key_A, "A", Qt::ShiftModifier);
    EXPECT_EQ(Seen(), (Strings{
                          "type=keydown key=\r keyString=Return modifiers= clickCount=0",
                          "type=keyup keyString=Return",
                          "type=keydown key=A keyString=0x41 modifiers=capslock+shift clickCount=0",
                      }));
}

TEST_F(ZebJSEventTest, DuringADragDataListsTheKindAndTheItemsInScriptForm) {
    ASSERT_TRUE(
        Run("img.onDragEnter = note(['data']); img.onDragDrop = note(['data', 'type']);"
            "img.onDragExit = note(['data']);"));
    QMimeData files;
    // The second URL ends in a slash, which the list given to the script drops.
    files.setUrls({QUrl::fromLocalFile("/home/u/a b.txt"), QUrl::fromLocalFile("/home/u/folder/")});
    // An enter and a move differ only in the type passed, so one helper builds both, always over
    // the image at 15,15.
    auto drag = [&](QEvent::Type type, QMimeData& data) {
        QDragMoveEvent event(QPoint(15, 15), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier, type);
        QCoreApplication::sendEvent(window->GetSurface(), &event);
    };
    drag(QEvent::DragEnter, files);
    drag(QEvent::DragMove, files);
    QDropEvent drop(QPointF(15, 15), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->GetSurface(), &drop);
    QMimeData text;
    text.setText("dragged words");
    drag(QEvent::DragEnter, text);
    drag(QEvent::DragMove, text);
    const std::string inFiles = "data=[filenames|/home/u/a b.txt|/home/u/folder]";
    // The four entries come from the enter of the files, their drop, the exit that follows the
    // drop, and the enter of the text. Each enter and move pair runs onDragEnter once. The data
    // list starts with the kind, and the items follow.
    EXPECT_EQ(Seen(), (Strings{inFiles, inFiles + " type=unknown", inFiles, "data=[string|dragged words]"}));
    // This is read outside a handler: the text is still being dragged over the window, so the data
    // remains available until the leave event below.
    EXPECT_EQ(Eval("system.event.data"), "string,dragged words");
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window->GetSurface(), &leave);
    EXPECT_EQ(Eval("typeof system.event.data"), "undefined");  // no drag, no message
}

TEST_F(ZebJSEventTest, MessagesCarryTheirTextAndTheObjectTakesNoWrites) {
    // The current event is set directly, without window input. The text holds a three-byte UTF-8
    // character, which must come back unchanged.
    ZebEvent::Current() = ZebEvent(ZebEvent::kMessage, QZString("hello \xe2\x82\xac"));
    EXPECT_EQ(Eval("system.event.type + ':' + system.event.data"), "message:hello \xe2\x82\xac");
    ZebEvent::Current() = ZebEvent(ZebEvent::kKeyDown, u'\xD83D', 0);  // half of a surrogate pair
    // 55357 is 0xD83D. The lone half must reach the script as one unit, neither dropped nor
    // replaced.
    EXPECT_EQ(Eval("system.event.key.length + ':' + system.event.key.charCodeAt(0)"), "1:55357");
    // Writing a known attribute, or system.event itself, is ignored without an error, so the run
    // succeeds and the type below is still keydown.
    ASSERT_TRUE(Run("system.event.type = 'x'; system.event = null;"));
    EXPECT_EQ(Eval("system.event.type"), "keydown");
    EXPECT_EQ(Eval("Object.keys(Object.getPrototypeOf(system.event)).join()"),
              "screenX,screenY,hOffset,vOffset,x,y,modifiers,key,keyString,type,data,clickCount");
    // Unlike type above, typ is not among the listed attributes, so writing it is a script error
    // rather than an ignored write.
    EXPECT_FALSE(Run("system.event.typ = 'x';"));
    ASSERT_EQ(log.Of("script error").size(), 1u);
    EXPECT_NE(log.Of("script error")[0].find("'typ' is not an event object attribute"), std::string::npos);
}

}  // namespace
