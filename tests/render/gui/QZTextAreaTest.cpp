// The text area on the offscreen platform, with a recording runtime and a manual clock: sizing, the
// order of the key events, editing keys, the mouse, the clipboard, secure mode and its warning, the
// caret, the scroll bar, the wheel, drops, input methods and drawing.
#include "render/QZTextArea.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <limits>
#include <string>
#include <vector>

#include "render/QZCapsLockBalloon.h"
#include "render/QZContainerView.h"
#include "render/QZWindow.h"
#include "render/ZebCapsLockState.h"
#include "render/ZebInputState.h"
#include "render/ZebQtString.h"
#include "tests/render/AnimationTestSupport.h"
#include "tests/render/gui/ViewTestSupport.h"

namespace {

using viewtest::MakeElement;
using Strings = std::vector<std::string>;

// The query is installed as a plain function pointer, which cannot carry state, so the faked key
// state has to be a global. SetUp turns it off again for each test.
bool g_capsLock = false;
bool FakeCapsLock() { return g_capsLock; }

// The text with the caret as "|" and, when something is selected, the anchor as "^"; paragraph
// breaks as "\n".
std::string Marked(QZTextArea& area) {
    QString text = ZebToQString(area.GetData());
    text.replace(QChar(u'\r'), QChar(u'\n'));
    const int anchor = area.GetEditor().GetAnchor();
    const int position = area.GetEditor().GetPosition();
    QString out;
    // The loop runs one step past the last character so that a caret or anchor at the end of the
    // text is printed too. With "hello", anchor 1 and position 3 it gives "h^el|lo"; when both are
    // equal only the "|" appears.
    for (int i = 0; i <= text.size(); ++i) {
        if (i == anchor && anchor != position) out += u'^';
        if (i == position) out += u'|';
        if (i < text.size()) out += text.at(i);
    }
    return out.toStdString();
}

// Sets text and selection from the marked form.
void SetMarked(QZTextArea& area, const std::string& marked) {
    QString text;
    // Stays -1 when the marked form has no '^', and the selection below then collapses to the
    // caret. Both offsets are the length of the text gathered so far, so the marks themselves are
    // not counted: "a^b|c" gives 1 and 2.
    int anchor = -1;
    int position = 0;
    for (QChar c : QString::fromStdString(marked)) {
        if (c == u'^') {
            anchor = text.size();
        } else if (c == u'|') {
            position = text.size();
        } else {
            text += c;
        }
    }
    // The text has to go in before the selection, because setting a new text moves the caret to
    // its end.
    area.SetData(ZebFromQString(text));
    area.Select(anchor < 0 ? position : anchor, position);
}

// Puts one text area of 300 by 100 at the window's origin, so that area and window coordinates are
// the same in the tests. The helpers send their events to the window's surface and not to the
// area, which takes them through the window's own routing by focus and position.
class QZTextAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Click counting and the double-click time are shared by the whole process. The count is
        // reset so that a click of an earlier test cannot pair with the first one here, and 500
        // gives the tests a known limit to stay under or to pass.
        ZebEvent::ResetClickCounting();
        ZebInputState::Get().SetDoubleClickTime(500);
        // The query that was installed before is kept so that TearDown can put it back.
        previousCaps = ZebSetCapsLockQuery(&FakeCapsLock);
        g_capsLock = false;
        ASSERT_TRUE(window.Create());
        window.SetFrame(QRect(100, 100, 10, 10));
        element = MakeElement("field", {"onKeyPress", "onKeyDown", "onKeyUp"});
        area = QZRef<QZTextArea>::Make(element.get(), nullptr);
        area->SetFont(QZString("Liberation Sans"));
        area->SetPosition(QPoint(0, 0));
        area->SetWidth(300);
        area->SetHeight(100);
        // Drawn everywhere, so that presses on it reach the window.
        area->SetBgColor(QZColor{255, 255, 255, 255});
        window.AddView(area.Get());
        // This first render presents an image with the opaque background in it; without drawn
        // pixels the surface would turn the presses away.
        window.Render();
    }
    void TearDown() override {
        ZebSetCapsLockQuery(previousCaps);
        ZebInputState::Get().SetDoubleClickTime(0);
    }

    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString()) {
        // A key reaches the area only while it has the keyboard, so tests call Focus first.
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(window.GetSurface(), &event);
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
        Key(QEvent::KeyPress, key, modifiers, text);
        Key(QEvent::KeyRelease, key, modifiers, text);
    }
    void Type(const QString& text) {
        // Qt's key codes for letters are those of the capitals, so 'a' is sent as key 0x41 with
        // the text "a". Other characters use their own code.
        for (QChar c : text)
            Press(c.isLetter() ? c.toUpper().unicode() : c.unicode(), Qt::NoModifier, QString(c));
    }
    void Mouse(QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Each mouse event comes 10 after the one before, so two calls of Click fall within the
        // double-click time of 500. Tests that need a separate click add 1000 to the time first.
        time += 10;
        const QPoint global = window.GetWindowRect().topLeft() + local;
        // As in real Qt events, a release reports no button as held any more, while a move names
        // no button of its own but reports the given one as held. A plain move from this helper is
        // therefore a drag.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(local), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(window.GetSurface(), &event);
    }
    void Click(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, modifiers);
    }
    void Wheel(int delta) {
        // The pixel delta is left empty and only the angle is given, where 120 is one notch and a
        // negative value turns towards the end of the text.
        QWheelEvent wheel(QPointF(5, 5), QPointF(105, 105), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.GetSurface(), &wheel);
    }
    void Focus() { window.SetKeyFocusView(area.Get()); }
    QImage Rendered() {
        window.Render();
        return window.GetPresentedImage();
    }
    // Paragraphs "line 0" to "line n-1".
    static QZString Lines(int count) {
        QString text;
        for (int i = 0; i < count; ++i) text += QStringLiteral("line %1\n").arg(i);
        // Without the last line break there are exactly as many paragraphs as asked for, not an
        // empty one more, and the scroll range can be worked out from the count.
        text.chop(1);
        return ZebFromQString(text);
    }

    // Members are destroyed in reverse order, so the area reference and the window go before the
    // element, whose raw pointer the area was made with, and before the runtime and the clock.
    anim_test::ClockFixture clock;
    ZebCapsLockQuery previousCaps = nullptr;
    viewtest::FakeRuntime runtime;
    std::unique_ptr<ZebObject> element;
    QZWindow window;
    QZRef<QZTextArea> area;
    qint64 time = 1000;
};

TEST_F(QZTextAreaTest, SizeComesFromTheExplicitSizeColumnsOrLines) {
    const int lineHeight = area->GetLineHeight();
    ASSERT_GT(lineHeight, 0);

    // Neither a width nor columns: nothing to measure, nothing drawn.
    auto unsized = QZRef<QZTextArea>::Make(nullptr, nullptr);
    // Text alone gives no size: with neither width nor columns there is nothing to wrap it in, so
    // the area stays 0 by 0 and the draw below must leave the image blank.
    unsized->SetData(QZString("text"));
    EXPECT_EQ(unsized->GetSize(), QSize(0, 0));
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        unsized->Draw(painter);
    }
    EXPECT_EQ(image, [] {
        QImage blank(50, 50, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }());

    // Lines times the line height, and with one line a field that scrolls sideways.
    area->SetHeight(-1);
    // The height of -1 set just above means "not given", so the height is now worked out from the
    // number of lines.
    area->SetLines(3);
    EXPECT_EQ(area->GetHeight(), 3 * lineHeight);
    EXPECT_EQ(area->GetEffectiveLineCount(), 3);
    EXPECT_TRUE(area->IsMultiLine());
    area->SetLines(1);
    EXPECT_EQ(area->GetHeight(), lineHeight);
    EXPECT_FALSE(area->IsMultiLine());
    // However many lines, the height stays within what a widget can be.
    area->SetLines(std::numeric_limits<int>::max());
    // Multiplying the largest int by a line height of 2 or more would overflow. The height is held
    // at 16777215 instead, while the line count keeps the value that was set.
    EXPECT_EQ(area->GetHeight(), (1 << 24) - 1);
    EXPECT_EQ(area->GetEffectiveLineCount(), std::numeric_limits<int>::max());
    area->SetLines(1);

    // Columns with lines: as wide as that many digits.
    area->SetWidth(-1);
    area->SetColumns(10);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(QZTextArea::kDefaultSize);
    const qreal digits = QFontMetricsF(font).horizontalAdvance(QStringLiteral("0123456789"));
    // The tolerance allows a width from the digits' own advance up to two pixels more, which
    // leaves room for rounding.
    EXPECT_NEAR(area->GetWidth(), digits + 1, 1);

    // An explicit height makes it multi-line; a natural one measures the text in the width.
    area->SetColumns(-1);
    area->SetLines(-1);
    area->SetWidth(300);
    area->SetHeight(40);
    // The value is dropped; the call has the area measured before its mode and line count are
    // read.
    area->GetHeight();
    EXPECT_TRUE(area->IsMultiLine());
    EXPECT_GE(area->GetEffectiveLineCount(), 2);
    area->SetHeight(-1);
    area->SetData(QZString("one\rtwo\rthree"));
    EXPECT_GE(area->GetHeight(), 3 * lineHeight);
    EXPECT_LT(area->GetHeight(), 4 * lineHeight);
    // The height lies between three and four line heights, so the division gives 3 and the count
    // is 4: a line that shows only in part would be counted as well.
    EXPECT_EQ(area->GetEffectiveLineCount(), area->GetHeight() / lineHeight + 1);
    // A natural height follows the font.
    const int before = area->GetHeight();
    area->SetSize(24);
    EXPECT_GT(area->GetHeight(), before * 3 / 2);
}

TEST_F(QZTextAreaTest, FontNamesCarryTheirStyle) {
    // The style words are taken off the end of the name and become style bits. Each later name
    // replaces the bits, so "Arial Bold" drops the italic and plain "Arial" clears both.
    area->SetFont(QZString("Liberation Sans Bold Italic"));
    EXPECT_EQ(area->GetStyle(), QZTextArea::kStyleBold | QZTextArea::kStyleItalic);
    EXPECT_EQ(area->GetFont().ToStdString(), "Liberation Sans");
    area->SetFont(QZString("Arial Bold"));
    EXPECT_EQ(area->GetStyle(), QZTextArea::kStyleBold);
    area->GetLineHeight();  // measured: the name is the family used, as scripts read it
    EXPECT_EQ(area->GetFont().ToStdString(), "Arial");
    area->SetFont(QZString("Arial"));
    EXPECT_EQ(area->GetStyle(), 0);
    // A list of families falls through to the first one that can be used, and after measuring the
    // getter names that one and not the list.
    area->SetFont(QZString("NoSuchFamily,Liberation Serif"));
    area->GetLineHeight();
    EXPECT_EQ(area->GetFont().ToStdString(), "Liberation Serif");
}

TEST_F(QZTextAreaTest, OnKeyPressMayRejectBeforeTheEditorAndOnKeyDownSeesTheCharacter) {
    Focus();
    bool reject = true;
    std::vector<std::string> seen;
    // Each entry holds the text at the moment of the event, so the log shows on which side of the
    // edit a handler runs, not just the order of the handlers.
    runtime.onEvent = [&](const viewtest::RecordedEvent& e) {
        seen.push_back(e.event + " " + std::to_string(e.type) + " " + area->GetData().ToStdString());
        if (e.event == "onKeyPress" && reject) area->RejectKeyPress();
    };
    Type("a");
    EXPECT_EQ(area->GetData().ToStdString(), "");
    // A rejected press leaves the text empty and skips onKeyDown, but the release still comes, as
    // the key does go up.
    EXPECT_EQ(seen, (Strings{"onKeyPress 3 ", "onKeyUp 5 "}));
    seen.clear();
    reject = false;
    Type("a");
    EXPECT_EQ(area->GetData().ToStdString(), "a");
    // The text is empty in onKeyPress and "a" in onKeyDown, so the edit happens between the two.
    EXPECT_EQ(seen, (Strings{"onKeyPress 3 ", "onKeyDown 4 a", "onKeyUp 5 a"}));
    // The current event keeps the character and key code after the last handler has returned. The
    // code is that of the capital, 0x41, although a small letter was typed.
    EXPECT_EQ(ZebEvent::Current().GetCharacter(), u'a');
    EXPECT_EQ(ZebEvent::Current().GetKeyCode(), 0x41);
}

TEST_F(QZTextAreaTest, EditingKeys) {
    // The texts before and after are in the marked form, with "|" for the caret and "^" for the
    // anchor, so one string checks text, caret and direction of the selection together.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;  // what the key types
        const char* before;
        const char* after;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // With a selection, plain Left and Right only go to its near end: "a^bc|d" becomes "a|bcd",
    // with no further step. Up and Down keep the column where the line is long enough, and Up on
    // the first line stays put. The last rows send control characters, or a digit with Ctrl held,
    // that must not end up in the text.
    const Case cases[] = {
        {Qt::Key_Left, none, "", "ab|c", "a|bc"},
        {Qt::Key_Right, none, "", "a|bc", "ab|c"},
        {Qt::Key_Left, none, "", "a^bc|d", "a|bcd"},
        {Qt::Key_Right, none, "", "a|bc^d", "abc|d"},
        {Qt::Key_Right, shift, "", "a|bc", "a^b|c"},
        {Qt::Key_Left, shift, "", "ab|c", "a|b^c"},
        {Qt::Key_Home, none, "", "ab|c\ndef", "|abc\ndef"},
        {Qt::Key_End, none, "", "a|bc\ndef", "abc|\ndef"},
        {Qt::Key_End, shift, "", "a|bc", "a^bc|"},
        {Qt::Key_Home, ctrl, "", "abc\nde|f", "|abc\ndef"},
        {Qt::Key_End, ctrl, "", "a|bc\ndef", "abc\ndef|"},
        {Qt::Key_Home, ctrl | shift, "", "ab|c", "|ab^c"},
        {Qt::Key_Down, none, "", "a|bc\ndef", "abc\nd|ef"},
        {Qt::Key_Up, none, "", "abc\nde|f", "ab|c\ndef"},
        {Qt::Key_Up, none, "", "a|bc", "a|bc"},
        {Qt::Key_Right, ctrl, "", "one |two three", "one two |three"},
        {Qt::Key_Left, ctrl, "", "one two|", "one |two"},
        {Qt::Key_Right, ctrl | shift, "", "|one two", "^one |two"},
        {Qt::Key_Backspace, none, "\b", "ab|c", "a|c"},
        {Qt::Key_Backspace, none, "\b", "a^bc|", "a|"},
        {Qt::Key_Backspace, none, "\b", "|abc", "|abc"},
        {Qt::Key_Backspace, none, "\b", "abc\n|def", "abc|def"},
        {Qt::Key_Delete, none, "", "a|bc", "a|c"},
        {Qt::Key_Delete, none, "", "a|bc^", "a|"},
        {Qt::Key_Delete, none, "", "abc|", "abc|"},
        {Qt::Key_Delete, none, "", "abc|\ndef", "abc|def"},
        {Qt::Key_Backspace, ctrl, "\b", "one two|", "one |"},
        {Qt::Key_Delete, ctrl, "", "|one two", "|two"},
        {Qt::Key_Return, none, "\r", "ab|c", "ab\n|c"},
        {Qt::Key_Tab, none, "\t", "a|b", "a\t|b"},
        {Qt::Key_X, none, "x", "a^bc|d", "ax|d"},
        {Qt::Key_A, ctrl, "\x01", "ab|c", "^abc|"},
        {Qt::Key_B, ctrl, "\x02", "ab|c", "ab|c"},
        {Qt::Key_Escape, none, "\x1b", "ab|c", "ab|c"},
        {Qt::Key_1, ctrl, "1", "ab|c", "ab|c"},
    };
    Focus();
    for (const Case& c : cases) {
        SetMarked(*area, c.before);
        // Checks the starting state first, so that a mistake in setting it up is not reported as a
        // fault of the key.
        ASSERT_EQ(Marked(*area), c.before);
        Press(c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(Marked(*area), c.after)
            << "key " << std::hex << c.key << " modifiers " << int(c.modifiers) << " on " << c.before;
    }
}

TEST_F(QZTextAreaTest, PagesMoveTheCaretAndTheViewByTheAreaHeight) {
    // Without the bar the text has the full width, and the page is measured against the area's
    // height of 100 alone.
    area->SetScrollbar(false);
    area->SetData(Lines(40));
    Focus();
    Press(Qt::Key_Home, Qt::ControlModifier);
    const int lineHeight = area->GetLineHeight();
    const int linesPerPage = 100 / lineHeight;
    Press(Qt::Key_PageDown);
    ZebTextEdit& edit = area->GetEditor();
    // The view moves by exactly the area's height in pixels, which need not be a whole number of
    // lines.
    EXPECT_EQ(edit.GetVerticalScroll().position, 100);
    // The caret's rectangle is relative to the visible part, so the scroll position is added to
    // get its place in the whole text. With lines of 15, a page holds 6 of them and the caret must
    // lie between 75 and 105.
    const int caretTop = edit.GetCaretRect().y() + edit.GetVerticalScroll().position;
    EXPECT_GE(caretTop, (linesPerPage - 1) * lineHeight) << "the caret moved down by a page of lines";
    EXPECT_LE(caretTop, (linesPerPage + 1) * lineHeight);
    Press(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_TRUE(edit.HasSelection());
    // Two pages up undo the two pages down; position and caret both end at 0, with the selection
    // gone.
    Press(Qt::Key_PageUp);
    Press(Qt::Key_PageUp);
    EXPECT_EQ(edit.GetVerticalScroll().position, 0);
    EXPECT_EQ(edit.GetPosition(), 0);
}

TEST_F(QZTextAreaTest, UndoRedoClipboardAndPaste) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    Focus();
    Type("abc def");
    // One undo removes all seven typed characters, since an unbroken run of typing is a single
    // step. Ctrl+Y and Ctrl+Shift+Z both bring it back.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Marked(*area), "|");
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(area->GetData().ToStdString(), "abc def");
    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(area->GetData().ToStdString(), "abc def");

    // The caret is at the end after the redo, so this selects "def". It is then copied, cut and
    // pasted twice, once with each paste key.
    Press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text().toStdString(), "def");
    Press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Marked(*area), "abc |");
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Marked(*area), "abc defdef|");

    // Pasted line breaks start paragraphs, or become blanks in a one-line field.
    clipboard->setText(QStringLiteral("x\r\ny\nz"));
    Press(Qt::Key_V, Qt::ControlModifier);
    // The "\r\n" counts as one break, so three pasted lines give three paragraphs and no empty one
    // between them.
    EXPECT_EQ(Marked(*area), "abc defdefx\ny\nz|");
    area->SetHeight(-1);
    area->SetLines(1);
    area->GetHeight();
    area->SetData(QZString("ab"));
    Press(Qt::Key_V, Qt::ControlModifier);
    // Each break became one blank, again one for the "\r\n", and Return below adds nothing because
    // a field of one line has nowhere to put a paragraph.
    EXPECT_EQ(Marked(*area), "abx y z|");
    Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(Marked(*area), "abx y z|");

    // A script's replacement cannot be undone, and nothing before it either.
    area->SetLines(3);
    area->SetData(QZString(""));
    Type("ab");
    // Nothing is selected, so the new text goes in at the caret. The undo that follows changes
    // nothing: the replacement also clears the step that held the typed "ab".
    EXPECT_EQ(area->ReplaceSelection(QZString("XY")), 2);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Marked(*area), "abXY|");
}

TEST_F(QZTextAreaTest, ScriptsReadParagraphsSeparatedByCarriageReturnsAndNothingIsLost) {
    area->SetData(QZString("a\nb\r\nc\rd"));
    // All three kinds of line break come back as a single carriage return.
    EXPECT_EQ(area->GetData().ToStdString(), "a\rb\rc\rd");
    // The last character, blanks, a no-break space and a line separator stay as they were.
    const QZString kept("end\u00a0 \u2028x ");
    area->SetData(kept);
    EXPECT_EQ(area->GetData().ToStdString(), kept.ToStdString());
    area->SetData(QZString("x\r"));
    EXPECT_EQ(area->GetData().ToStdString(), "x\r");

    area->SetData(QZString("hello\rworld"));
    // The result is the end of the new selection. An end of -1 means the end of the text, which
    // here is 5 + 1 + 5 = 11, and -1 for both puts a bare caret there.
    EXPECT_EQ(area->Select(3, 8), 8);
    EXPECT_EQ(area->GetSelection().ToStdString(), "lo\rwo");
    EXPECT_EQ(area->Select(0, -1), 11);
    EXPECT_EQ(area->GetSelection().ToStdString(), "hello\rworld");
    area->Select(-1, -1);
    EXPECT_EQ(Marked(*area), "hello\nworld|");
}

TEST_F(QZTextAreaTest, SettingTheSameTextKeepsTheSelectionAndANewOneMovesTheCaretToTheEnd) {
    area->SetData(QZString("hello"));
    EXPECT_EQ(Marked(*area), "hello|");
    area->Select(1, 3);
    // Setting an equal text does nothing at all, so anchor 1 and caret 3 survive. A script that
    // writes the same value again does not disturb the user.
    area->SetData(QZString("hello"));
    EXPECT_EQ(Marked(*area), "h^el|lo");
    area->SetData(QZString("bye"));
    EXPECT_EQ(Marked(*area), "bye|");
}

TEST_F(QZTextAreaTest, SecureModeShowsBulletsAndKeepsTheTextFromTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    area->SetBgColor(QZColor{0, 255, 255, 255});
    area->SetSecure(true);
    area->SetData(QZString("secret word"));
    Focus();
    // Taken with the caret at the end of the text, to be compared further down with a picture of
    // real bullets.
    const QImage secure = Rendered();

    // A known content in the clipboard shows whether any of the copy and cut keys got through. Cut
    // must not remove the text either, or it would be lost with no copy of it.
    clipboard->setText(QStringLiteral("before"));
    Press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    Press(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    Press(Qt::Key_Insert, Qt::ControlModifier);
    Press(Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
    EXPECT_EQ(clipboard->text().toStdString(), "before");
    EXPECT_EQ(area->GetData().ToStdString(), "secret word");
    // The word moves learn nothing of the blank in the middle.
    Press(Qt::Key_Home);
    Press(Qt::Key_Right, Qt::ControlModifier);
    // An ordinary word move would stop at 7, where "word" begins, and so give away the blank
    // behind the bullets.
    EXPECT_NE(area->GetEditor().GetPosition(), 7);

    // What shows is as many bullets as characters.
    area->SetSecure(false);
    // "secret word" has 11 characters, so 11 real bullets in plain mode must give the same
    // picture.
    area->SetData(QZString(QString(11, QChar(0x25CF)).toUtf8().constData()));
    area->Select(-1, -1);
    // Taking the keyboard away and giving it back restarts the caret's blinking, and End puts it
    // behind the last bullet. Both pictures then show the caret at the same place and in the same
    // phase.
    window.SetKeyFocusView(nullptr);
    Focus();
    Press(Qt::Key_End);
    QImage plain = Rendered();
    EXPECT_EQ(secure, plain);

    // The same keys do copy once the area is no longer secure, which shows that secure mode was
    // what held them back.
    Press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    Press(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_EQ(clipboard->text(), QString(11, QChar(0x25CF)));
}

TEST_F(QZTextAreaTest, TheSecureCaretNeverStopsInsideACharacterOfTwoCodeUnits) {
    // Two bullets show the face, one for each of its code units; the caret goes over both at once.
    const QString text = QStringLiteral("a\U0001F600b");
    area->SetSecure(true);
    // The text has four code units: "a" at 0, the face at 1 and 2, "b" at 3. The caret may stand
    // at 0, 1, 3 and 4 but not at 2, so the second Left goes from 3 straight to 1.
    area->SetData(ZebFromQString(text));
    Focus();
    ZebTextEdit& edit = area->GetEditor();
    Press(Qt::Key_Left);
    EXPECT_EQ(edit.GetPosition(), 3);
    Press(Qt::Key_Left);
    EXPECT_EQ(edit.GetPosition(), 1);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit.GetPosition(), 3);
    EXPECT_EQ(edit.GetAnchor(), 1);
    // Units 1 to 3 are selected, so plain Right only drops the selection at its right end. The
    // Backspace after it must then take both units of the face, as half of it would not be a valid
    // character.
    Press(Qt::Key_Right);
    EXPECT_EQ(edit.GetPosition(), 3);
    Press(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(ZebToQString(area->GetData()), QStringLiteral("ab"));

    // A click between the two bullets puts the caret beside the character, not inside it.
    area->SetData(ZebFromQString(text));
    // Position 2 lies inside the face and is set only to learn where the gap between its two
    // bullets is in pixels. The caret is then moved to 0, so that the click has to place it anew.
    area->Select(2, 2);
    const QPoint between = area->GetCaretRect().topLeft() + QPoint(0, 2);
    area->Select(0, 0);
    Click(between);
    EXPECT_NE(edit.GetPosition(), 2);
    Type("x");
    const QString typed = ZebToQString(area->GetData());
    // Either side of the face is right; what counts is that the typed letter does not split it.
    EXPECT_TRUE(typed == QStringLiteral("ax\U0001F600b") || typed == QStringLiteral("a\U0001F600xb"))
        << typed.toStdString();
}

TEST_F(QZTextAreaTest, CapsLockWarningWhileSecure) {
    area->SetSecure(true);
    Focus();
    EXPECT_EQ(area->GetCapsLockWarning(), nullptr);
    // Changing the flag alone tells the area nothing. It asks for the state when a key arrives or
    // when it gains the keyboard, hence the press that follows.
    g_capsLock = true;
    Press(Qt::Key_CapsLock);
    const QZCapsLockBalloon* balloon = area->GetCapsLockWarning();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->IsShown());
    EXPECT_EQ(balloon->GetTitle().ToStdString(), "Caps Lock is On");
    EXPECT_EQ(balloon->GetText().ToStdString(),
              "Having Caps Lock on might cause you to enter your information incorrectly.");
    const QRect frame = area->GetFrame();
    // The balloon is placed in screen coordinates, 5 to the right of the area's left edge and 5
    // above its bottom, so (5, 95) from the window's corner for this area of 100.
    EXPECT_EQ(balloon->GetPosition(), window.GetWindowRect().topLeft() + QPoint(5, frame.height() - 5));

    // The next character takes it away.
    Type("A");
    // The warning goes although Caps Lock is still on; another press of the key or a new focus is
    // needed to show it again.
    EXPECT_EQ(area->GetCapsLockWarning(), nullptr);
    EXPECT_EQ(area->GetData().ToStdString(), "A");

    // So do Caps Lock going off, losing the keyboard, dragging the window and leaving secure mode.
    Press(Qt::Key_CapsLock);
    ASSERT_NE(area->GetCapsLockWarning(), nullptr);
    g_capsLock = false;
    Press(Qt::Key_CapsLock);
    EXPECT_EQ(area->GetCapsLockWarning(), nullptr);
    g_capsLock = true;
    window.SetKeyFocusView(nullptr);
    Focus();  // gaining the keyboard with Caps Lock on warns too
    ASSERT_NE(area->GetCapsLockWarning(), nullptr);
    window.SetKeyFocusView(nullptr);
    EXPECT_EQ(area->GetCapsLockWarning(), nullptr);
    Focus();
    // A balloon placed in screen coordinates would stay behind when the window moves, so the start
    // of a drag takes it away.
    window.GetRootView()->OnWindowDragStart();
    EXPECT_EQ(area->GetCapsLockWarning(), nullptr);
    // The flag is still on, so this press brings the warning back and gives the change of mode
    // below something to remove.
    Press(Qt::Key_CapsLock);
    area->SetSecure(false);
    EXPECT_EQ(area->GetCapsLockWarning(), nullptr);
    // Not secure: no warning at all.
    Press(Qt::Key_CapsLock);
    EXPECT_EQ(area->GetCapsLockWarning(), nullptr);
}

TEST_F(QZTextAreaTest, TheCaretBlinksWhileTheAreaHasTheKeyboardAndNothingIsSelected) {
    EXPECT_FALSE(area->IsCaretShown());
    Focus();
    ASSERT_NE(area->GetCaretAnimation(), nullptr);
    // Qt's flash time covers a whole cycle, shown and hidden, so the caret changes state after
    // half of it.
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    EXPECT_EQ(area->GetCaretAnimation()->Interval(), interval);
    EXPECT_TRUE(area->IsCaretShown());

    // The caret is a black line of one pixel at the insertion point.
    Type("ab");
    QImage image = Rendered();
    const QRect caret = area->GetCaretRect();
    EXPECT_EQ(caret.width(), 1);
    EXPECT_EQ(caret.height(), area->GetLineHeight());
    EXPECT_EQ(image.pixel(caret.x(), caret.y() + caret.height() / 2), 0xFF000000u);

    // Time moves only when the test moves it, and the animator acts on it only when its timer is
    // called by hand.
    clock.clock.Advance(interval);
    window.GetAnimator().OnTimer();
    EXPECT_FALSE(area->IsCaretShown());
    image = Rendered();
    EXPECT_NE(image.pixel(caret.x(), caret.y() + caret.height() / 2), 0xFF000000u);

    // Typing shows it again for a whole period.
    clock.clock.Advance(interval / 2);
    Type("c");
    EXPECT_TRUE(area->IsCaretShown());
    // Since the last change at least a full interval has passed, half of it before the typing and
    // the rest after. A caret whose period had not started again with the keystroke would be
    // hidden now.
    clock.clock.Advance(interval / 2 + 1);
    window.GetAnimator().OnTimer();
    EXPECT_TRUE(area->IsCaretShown());

    // A selection stops it; going back to a caret starts it; losing the keyboard stops it.
    Press(Qt::Key_Left, Qt::ShiftModifier);
    // The animation is removed and not just paused, so no timer work is left while a selection is
    // shown.
    EXPECT_EQ(area->GetCaretAnimation(), nullptr);
    EXPECT_FALSE(area->IsCaretShown());
    Press(Qt::Key_Right);
    EXPECT_NE(area->GetCaretAnimation(), nullptr);
    window.SetKeyFocusView(nullptr);
    EXPECT_EQ(area->GetCaretAnimation(), nullptr);
    EXPECT_FALSE(area->IsCaretShown());
    // A script's change of text does not start a caret in an area without the keyboard.
    area->SetData(QZString("other"));
    EXPECT_FALSE(area->IsCaretShown());
}

TEST_F(QZTextAreaTest, TheMouseSetsTheCaretSelectsAndTakesTheKeyboard) {
    area->SetData(QZString("hello world"));
    const QFontMetricsF metrics(QFont(QStringLiteral("Liberation Sans")));
    // A press takes the keyboard and sets the caret in one go; a point beyond the line's last
    // character counts as the end of the line.
    Click(QPoint(250, 5));  // past the end of the line
    EXPECT_EQ(window.GetKeyFocusView(), area.Get());
    EXPECT_EQ(Marked(*area), "hello world|");
    Click(QPoint(2, 5));
    EXPECT_EQ(Marked(*area), "|hello world");
    // With Shift held, the anchor stays where the last plain click put it, at 0, and only the
    // caret moves.
    Click(QPoint(250, 5), Qt::ShiftModifier);
    EXPECT_EQ(Marked(*area), "^hello world|");

    // A drag selects from the press to the release.
    time += 1000;
    // The added time keeps this press from counting as another click of the series before it,
    // which would select by words instead of by characters.
    Mouse(QEvent::MouseButtonPress, QPoint(2, 5));
    Mouse(QEvent::MouseMove, QPoint(250, 5));
    Mouse(QEvent::MouseButtonRelease, QPoint(250, 5));
    EXPECT_EQ(Marked(*area), "^hello world|");
    EXPECT_EQ(window.GetCursorShape(), Qt::IBeamCursor);

    // A double click selects the word.
    time += 1000;
    // The caret is at the end of the text after the drag, so ten pixels to its left lies within
    // the last word, whatever the exact width of the font.
    const int inWorld = area->GetEditor().GetCaretRect().x() - 10;
    Click(QPoint(inWorld, 5));
    Click(QPoint(inWorld, 5));
    EXPECT_EQ(area->GetSelection().ToStdString(), "world");

    // A read-only area neither takes the keyboard nor the click.
    window.SetKeyFocusView(nullptr);
    area->SetEditable(false);
    time += 1000;
    Click(QPoint(2, 5));
    EXPECT_EQ(window.GetKeyFocusView(), nullptr);
    // Even when the keyboard is given to it directly, a read-only area lets no typed character
    // change the text.
    Focus();
    Type("x");
    EXPECT_EQ(area->GetData().ToStdString(), "hello world");
    area->SetEditable(true);
    Focus();
    // An area that has the keyboard when it becomes read-only gives it up, so that no caret is
    // left in a text that cannot be edited.
    area->SetEditable(false);
    EXPECT_EQ(window.GetKeyFocusView(), nullptr);
}

TEST_F(QZTextAreaTest, TheWheelScrollsByTheSystemsLinesPerNotch) {
    area->SetScrollbar(false);
    area->SetData(Lines(30));
    // Setting the text leaves the caret at the end with the view scrolled to it, so the test has
    // to go back to the top first.
    area->Select(0, 0);
    Focus();
    QGuiApplication::styleHints()->setWheelScrollLines(3);
    ZebTextEdit& edit = area->GetEditor();
    EXPECT_EQ(edit.GetVerticalScroll().position, 0);
    Wheel(-120);
    EXPECT_EQ(edit.GetVerticalScroll().position, 3 * area->GetLineHeight());
    // The larger turn also moves by three lines, from 3 to 6: an event counts as one step by its
    // direction, however many notches it carries.
    Wheel(-240);
    EXPECT_EQ(edit.GetVerticalScroll().position, 6 * area->GetLineHeight());
    Wheel(120);
    EXPECT_EQ(edit.GetVerticalScroll().position, 3 * area->GetLineHeight());
    // The first of these large turns reaches the top and the second must not go beyond it to a
    // negative position.
    Wheel(1000);
    Wheel(1000);
    EXPECT_EQ(edit.GetVerticalScroll().position, 0);
}

TEST_F(QZTextAreaTest, TheScrollBarIsAChildControlDrawnIntoTheWindowImage) {
    // A transparent background leaves the bar's column empty when there is no bar, so alpha 0
    // there proves that nothing was drawn.
    area->SetBgColor(QZColor{0, 255, 255, 255});
    area->SetData(QZString("short"));
    EXPECT_FALSE(area->IsScrollBarVisible());
    ASSERT_NE(area->GetScrollBar(), nullptr);  // an explicit height makes it multi-line, with a bar
    QImage image = Rendered();
    EXPECT_EQ(qAlpha(image.pixel(295, 50)), 0);

    area->SetData(Lines(30));
    area->Select(0, 0);
    ASSERT_TRUE(area->IsScrollBarVisible());
    QZScrollBar& bar = *area->GetScrollBar();
    // The bar is 15 wide at the right edge of the 300, which leaves 285 for the text.
    EXPECT_EQ(bar.GetGeometry(), QRect(285, 0, 15, 100));
    // The lines wrap beside it, and the bar shows the editor's scroll state.
    EXPECT_EQ(area->GetEditor().GetViewportSize(), QSize(285, 100));
    EXPECT_EQ(area->GetTextRect(), QRect(0, 0, 285, 100));
    // The largest position is the height of the text less one page of 100, so at the maximum the
    // last line sits on the bottom edge.
    EXPECT_EQ(bar.GetMaximum(), 30 * area->GetLineHeight() - 100);
    EXPECT_EQ(bar.GetPage(), 100);
    image = Rendered();
    int drawn = 0;
    // Column 292 runs through the bar, which covers 285 to 299, and all 100 of its rows have to be
    // opaque.
    for (int y = 0; y < 100; ++y) drawn += qAlpha(image.pixel(292, y)) == 255 ? 1 : 0;
    EXPECT_EQ(drawn, 100) << "the style paints the whole bar";

    // A click on the lower arrow scrolls by a line and gives the area the keyboard; the track below
    // the handle scrolls by a page.
    const QRect down = bar.GetControlRect(QStyle::SC_ScrollBarAddLine);
    ASSERT_FALSE(down.isEmpty());
    // The rectangles of the bar's parts can be used as window positions as they are, because the
    // area sits at the window's origin.
    Click(down.center());
    EXPECT_EQ(window.GetKeyFocusView(), area.Get());
    EXPECT_EQ(area->GetEditor().GetVerticalScroll().position, area->GetLineHeight());
    EXPECT_EQ(bar.GetPosition(), area->GetLineHeight());
    const QRect track = bar.GetControlRect(QStyle::SC_ScrollBarAddPage);
    time += 1000;
    Click(QPoint(track.center().x(), track.bottom() - 1));
    // The click in the track adds one page of 100 to the line scrolled before.
    EXPECT_EQ(area->GetEditor().GetVerticalScroll().position, area->GetLineHeight() + 100);
    // Dragging the handle to the bottom scrolls to the end.
    const QRect handle = bar.GetControlRect(QStyle::SC_ScrollBarSlider);
    time += 1000;
    Mouse(QEvent::MouseButtonPress, handle.center());
    EXPECT_EQ(bar.GetPressedControl(), QStyle::SC_ScrollBarSlider);
    // The point is 100 below the area's end. The pressed handle keeps following the pointer
    // outside the bar, and the position stops at the maximum.
    Mouse(QEvent::MouseMove, QPoint(handle.center().x(), 200));
    Mouse(QEvent::MouseButtonRelease, QPoint(handle.center().x(), 200));
    EXPECT_EQ(area->GetEditor().GetVerticalScroll().position, bar.GetMaximum());
    Rendered();
    EXPECT_EQ(bar.GetPosition(), bar.GetMaximum());

    // Held on the arrow, it repeats.
    Press(Qt::Key_Home, Qt::ControlModifier);
    time += 1000;
    Mouse(QEvent::MouseButtonPress, down.center());
    // The press itself already scrolls by one line, so the count of repeats starts after it.
    const int afterPress = area->GetEditor().GetVerticalScroll().position;
    // Called directly in place of waiting for a timer; each call scrolls one more line for as long
    // as the button is held.
    bar.Repeat();
    bar.Repeat();
    EXPECT_EQ(area->GetEditor().GetVerticalScroll().position, afterPress + 2 * area->GetLineHeight());
    Mouse(QEvent::MouseButtonRelease, down.center());

    // The bar of a read-only area still scrolls it.
    area->SetEditable(false);
    window.SetKeyFocusView(nullptr);
    const int before = area->GetEditor().GetVerticalScroll().position;
    time += 1000;
    // The bar takes presses on its own account, apart from whether the text can be edited, so a
    // long read-only text can still be read to its end.
    Click(down.center());
    EXPECT_EQ(area->GetEditor().GetVerticalScroll().position, before + area->GetLineHeight());
    area->SetEditable(true);

    area->SetScrollbar(false);
    EXPECT_EQ(area->GetScrollBar(), nullptr);
    EXPECT_FALSE(area->IsScrollBarVisible());
    // Without the bar the text has the full width of 300 again.
    EXPECT_EQ(area->GetEditor().GetViewportSize(), QSize(300, 100));
}

TEST_F(QZTextAreaTest, TextIsDrawnWithTheViewsOpacityAndCorrectAlpha) {
    area->SetBgColor(QZColor{0, 255, 255, 255});
    area->SetColor(QZColor{255, 255, 255, 255});
    area->SetSize(20);
    area->SetData(QZString("Wave"));
    // The second round draws the same text at half opacity. Its brightest pixel must then come
    // down to 128 with the colour in step, so the opacity has to scale the premultiplied channels
    // and the alpha alike.
    for (int opacity : {255, 128}) {
        area->SetOpacity(opacity);
        const QImage image = Rendered();
        int partial = 0;
        int maxAlpha = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
                // White over nothing: premultiplied, every channel equals the alpha (no dark fringe).
                ASSERT_EQ(qRed(p), qAlpha(p)) << x << "," << y;
                ASSERT_EQ(qBlue(p), qAlpha(p)) << x << "," << y;
                // Counts pixels that are neither empty nor at full strength. With none of them the
                // text would have been drawn without smooth edges, and the colour check above
                // would have had only the simple cases to look at.
                if (qAlpha(p) > 0 && qAlpha(p) < opacity) ++partial;
                maxAlpha = std::max(maxAlpha, qAlpha(p));
            }
        }
        EXPECT_GT(partial, 0) << "anti-aliased edges";
        EXPECT_NEAR(maxAlpha, opacity, 1);
    }
}

TEST_F(QZTextAreaTest, DrawingOnlyWhatChangedGivesThePictureOfDrawingEverything) {
    area->SetWidth(140);
    area->SetHeight(90);
    area->SetData(
        QZString("Some words that wrap over several lines of a narrow area\rand a second paragraph "
                 "that wraps too\rthird"));
    Focus();
    // Starts in the middle of the first paragraph, so that edits rewrap the lines below them and
    // move the second and third paragraphs.
    area->Select(20, 20);
    const QZColor background{255, 255, 255, 255};
    // Changing to another opaque colour and back forces two complete redraws, the second in the
    // right colour. Setting the background it already has might not mark anything to be drawn, and
    // the comparison would then be of a picture with itself.
    auto drawnInFull = [&] {
        area->SetBgColor(QZColor{255, 250, 250, 250});
        Rendered();
        area->SetBgColor(background);
        return Rendered();
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("pasted\nlines"));
    // A fixed seed gives the same 300 steps on every run, so the step number in a failure is
    // enough to find it again.
    unsigned seed = 7;
    for (int step = 0; step < 300; ++step) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the lowest ones of such a generator repeat after very
        // few steps. Values 0 to 2 type, so the text tends to grow, and 11 falls to the default.
        const unsigned choice = (seed >> 16) % 12;
        std::string what;
        switch (choice) {
            case 0:
            case 1:
            case 2:
                Type(QStringLiteral("ab "));
                what = "type";
                break;
            case 3:
                Press(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
                what = "backspace";
                break;
            case 4:
                Press(Qt::Key_Delete);
                what = "delete";
                break;
            case 5:
                Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                what = "return";
                break;
            case 6:
                // Bits 8 and 9 are separate from the ones that chose the action, and pick the
                // direction and whether the selection is extended.
                Press((seed >> 8) % 2 ? Qt::Key_Up : Qt::Key_Down,
                      (seed >> 9) % 2 ? Qt::ShiftModifier : Qt::NoModifier);
                what = "up or down";
                break;
            case 7:
                Press(Qt::Key_V, Qt::ControlModifier);
                what = "paste";
                break;
            case 8:
                Wheel((seed >> 8) % 2 ? 120 : -120);
                what = "wheel";
                break;
            case 9:
                Press(Qt::Key_Z, Qt::ControlModifier);
                what = "undo";
                break;
            case 10:
                Type(QString::fromUtf8("\u05e9\u05dc"));  // right-to-left letters
                what = "hebrew";
                break;
            default:
                Press(Qt::Key_Left, (seed >> 9) % 2 ? Qt::ShiftModifier : Qt::NoModifier);
                what = "left";
                break;
        }
        // The partial drawing has to be taken first, as the full one overwrites it. The clock
        // stands still meanwhile, so the caret cannot blink between the two pictures.
        const QImage drawn = Rendered();
        ASSERT_EQ(drawn, drawnInFull()) << "step " << step << " " << what;
    }
}

TEST_F(QZTextAreaTest, ABackgroundOfAlphaZeroNeitherFillsNorRedraws) {
    area->SetBgColor(QZColor{0, 10, 20, 30});
    QImage image = Rendered();
    EXPECT_EQ(image.pixel(150, 50), 0u);
    // The render has cleared the mark, so what follows shows which changes set it again. Going
    // from one colour of alpha 0 to another does not, since neither would be seen.
    EXPECT_FALSE(area->NeedsDisplay());
    area->SetBgColor(QZColor{0, 200, 100, 50});
    EXPECT_FALSE(area->NeedsDisplay());
    area->SetBgColor(QZColor{128, 200, 100, 50});
    EXPECT_TRUE(area->NeedsDisplay());
    image = Rendered();
    // The window's image holds premultiplied pixels, so the expected red is about 200 x 128 / 255,
    // or 100, and not 200.
    EXPECT_EQ(image.pixel(150, 50), qPremultiply(qRgba(200, 100, 50, 128)));
    area->SetBgColor(QZColor{0, 200, 100, 50});
    EXPECT_TRUE(area->NeedsDisplay()) << "a background that disappears is drawn away";
}

TEST_F(QZTextAreaTest, OneLineFieldsScrollSideways) {
    area->SetHeight(-1);
    area->SetLines(1);
    area->SetWidth(60);
    Rendered();
    EXPECT_FALSE(area->IsMultiLine());
    Focus();
    Type("a rather long line of text");
    ZebTextEdit& edit = area->GetEditor();
    // The text is far wider than 60, so the field has moved sideways just enough to keep the caret
    // between 0 and 59, and Home brings it all the way back.
    EXPECT_GT(edit.GetHorizontalScroll(), 0);
    const QRect caret = edit.GetCaretRect();
    EXPECT_GE(caret.x(), 0);
    EXPECT_LT(caret.x(), 60);
    Press(Qt::Key_Home);
    EXPECT_EQ(edit.GetHorizontalScroll(), 0);
    EXPECT_EQ(edit.GetCaretRect().x(), 0);
}

TEST_F(QZTextAreaTest, TextDropsIntoTheAreaUnlessTheElementTakesDrags) {
    area->SetData(QZString("ab"));
    QMimeData data;
    data.setText(QStringLiteral("XY"));
    auto drag = [&](QEvent::Type type, QPoint at) {
        // One event class serves for both entering and moving, with the type passed in. An event
        // that nobody accepts is reported as the ignore action, whatever action it still carries.
        QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier,
                             type);
        QCoreApplication::sendEvent(window.GetSurface(), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    drag(QEvent::DragEnter, {250, 5});
    // Copy is taken although the source offers a move as well, so the dragged text stays where it
    // came from.
    EXPECT_EQ(drag(QEvent::DragMove, {250, 5}), Qt::CopyAction);
    QDropEvent drop(QPointF(250, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.GetSurface(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The point is past the end of the line, so the text goes in at 2 and is left selected, with
    // the anchor before it and the caret after.
    EXPECT_EQ(Marked(*area), "ab^XY|");
    EXPECT_TRUE(runtime.events.empty());

    // From here the element has its own handler for drops. The script then gets the drop and the
    // area leaves its text alone.
    element->SetActionScript(QZString("onDragDrop"), QZString("1;"), QZString(), 1);
    drag(QEvent::DragEnter, {250, 5});
    drag(QEvent::DragMove, {250, 5});
    QDropEvent second(QPointF(250, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.GetSurface(), &second);
    EXPECT_EQ(area->GetData().ToStdString(), "abXY");
    // Entering is reported before the drop and leaving after it, so a script that marks the area
    // on entry can clear the mark on exit in both cases.
    EXPECT_EQ(runtime.Labels(), (Strings{"field/onDragEnter", "field/onDragDrop", "field/onDragExit"}));
}

TEST_F(QZTextAreaTest, InputMethodTextArrivesAsTypedCharacters) {
    Focus();
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(window.GetSurface(), &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    // An input method places its window by this rectangle, so it has to match the drawn caret.
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRectF().toRect(), area->GetCaretRect());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("é\U0001F600"));
    QCoreApplication::sendEvent(window.GetSurface(), &commit);
    EXPECT_EQ(area->GetData().ToStdString(), "é\U0001F600");
    // The committed text is three UTF-16 units, one for the letter and two for the face, and each
    // goes through a press and a down of its own. There are no key-up events because no key was
    // released.
    ASSERT_EQ(runtime.Labels(), (Strings{"field/onKeyPress", "field/onKeyDown", "field/onKeyPress",
                                         "field/onKeyDown", "field/onKeyPress", "field/onKeyDown"}));
}

TEST_F(QZTextAreaTest, TheTextStaysWhenTheAreaMovesToAnotherWindow) {
    Focus();
    Type("typed");
    QZWindow other;
    ASSERT_TRUE(other.Create());
    // The area is still in the first window here; adding it to another moves it. The text goes
    // along with it, but the keyboard focus and the blinking caret belong to the window it leaves.
    other.AddView(area.Get());
    EXPECT_EQ(area->GetWindow(), &other);
    EXPECT_EQ(area->GetData().ToStdString(), "typed");
    EXPECT_FALSE(area->HasKeyFocus());
    EXPECT_EQ(area->GetCaretAnimation(), nullptr);
    // The second window is local and is destroyed when the test ends, while the fixture still
    // holds the area, so the area is taken out first.
    other.RemoveView(area.Get());
}

}  // namespace
