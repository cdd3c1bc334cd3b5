/*
 * Checks keyboard translation in two stages: a Qt key with its modifiers and scan code becomes a
 * virtual key code, and a whole key event becomes an ordered run of key-down, character and key-up
 * messages. The first test feeds a table to ZebVirtualKeyFromQt. The others build events by hand
 * and pass them straight to ZebTranslateKeyEvent, without an event loop. ExpectMessages compares
 * kind, code, character and repeat flag by position; it leaves out the system flag, so the last
 * test reads that from the messages itself.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "render/ZebKeyMap.h"

namespace {

using Kind = ZebKeyMessage::Kind;

// The modifiers pick between codes for one Qt key: Key_0 gives 0x30, but 0x60 with KeypadModifier.
// Shifted symbols lead back to the key that types them, so Key_Exclam gives 0x31, the code of the
// digit 1.
TEST(ZebKeyMap, QtKeysBecomeVirtualKeyCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        // An X11 keycode, which is the evdev code plus 8, so 30 + 8 is 38. With 0 there is no
        // place to go by, and the Cyrillic letter gets no code.
        unsigned scanCode;
        // 0 stands for a key without a virtual key code.
        int expected;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0, 0x41},
        {Qt::Key_Z, Qt::ShiftModifier, 0, 0x5A},
        {Qt::Key_0, Qt::NoModifier, 0, 0x30},
        {Qt::Key_9, Qt::NoModifier, 0, 0x39},
        {Qt::Key_0, Qt::KeypadModifier, 0, 0x60},
        {Qt::Key_7, Qt::KeypadModifier, 0, 0x67},
        {Qt::Key_Plus, Qt::KeypadModifier, 0, 0x6B},
        {Qt::Key_Plus, Qt::ShiftModifier, 0, 0xBB},
        {Qt::Key_Enter, Qt::KeypadModifier, 0, 0x0D},
        {Qt::Key_Return, Qt::NoModifier, 0, 0x0D},
        {Qt::Key_Escape, Qt::NoModifier, 0, 0x1B},
        {Qt::Key_Backspace, Qt::NoModifier, 0, 0x08},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0, 0x09},
        {Qt::Key_Space, Qt::NoModifier, 0, 0x20},
        {Qt::Key_Left, Qt::NoModifier, 0, 0x25},
        {Qt::Key_Up, Qt::NoModifier, 0, 0x26},
        {Qt::Key_Right, Qt::NoModifier, 0, 0x27},
        {Qt::Key_Down, Qt::NoModifier, 0, 0x28},
        {Qt::Key_Home, Qt::KeypadModifier, 0, 0x24},
        {Qt::Key_Delete, Qt::NoModifier, 0, 0x2E},
        {Qt::Key_F1, Qt::NoModifier, 0, 0x70},
        {Qt::Key_F12, Qt::NoModifier, 0, 0x7B},
        {Qt::Key_F24, Qt::NoModifier, 0, 0x87},
        {Qt::Key_Control, Qt::ControlModifier, 0, 0x11},
        {Qt::Key_Shift, Qt::ShiftModifier, 0, 0x10},
        {Qt::Key_Alt, Qt::AltModifier, 0, 0x12},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0, 0x31},
        {Qt::Key_ParenRight, Qt::ShiftModifier, 0, 0x30},
        {Qt::Key_Semicolon, Qt::NoModifier, 0, 0xBA},
        {Qt::Key_Apostrophe, Qt::NoModifier, 0, 0xDE},
        {Qt::Key_BracketLeft, Qt::NoModifier, 0, 0xDB},
        // A Cyrillic letter names its key by place: the key of "A" on a US keyboard (evdev 30).
        {0x0444, Qt::NoModifier, 30 + 8, 0x41},
        {0x0444, Qt::NoModifier, 0, 0},
        {Qt::Key_unknown, Qt::NoModifier, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZebVirtualKeyFromQt(c.key, c.modifiers, c.scanCode), c.expected) << std::hex << c.key;
}

// One wanted message. Key messages carry a code and character 0, character messages a character
// and code 0.
struct Expected {
    Kind kind;
    int code;
    char16_t character;
    bool repeat;
};

// The list is in order of delivery, and an empty one demands that the event yields no message at
// all.
void ExpectMessages(const QKeyEvent& event, std::initializer_list<Expected> expected, const char* name) {
    const std::vector<ZebKeyMessage> messages = ZebTranslateKeyEvent(event);
    // Must come before the loop, which indexes messages by the length of the expected list. A
    // mismatch leaves only this helper, so the calling test goes on to its next event.
    ASSERT_EQ(messages.size(), expected.size()) << name;
    size_t i = 0;
    for (const Expected& e : expected) {
        EXPECT_EQ(messages[i].kind, e.kind) << name << " #" << i;
        EXPECT_EQ(messages[i].keyCode, e.code) << name << " #" << i;
        EXPECT_EQ(messages[i].character, e.character) << name << " #" << i;
        EXPECT_EQ(messages[i].autoRepeat, e.repeat) << name << " #" << i;
        ++i;
    }
}

// Characters come from the event's text and follow the key-down; a release yields none even when
// it carries text.
TEST(ZebKeyMap, KeyEventsSplitIntoKeyDownCharactersAndKeyUp) {
    ExpectMessages(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"),
                   {{Kind::KeyDown, 0x41, 0, false}, {Kind::Char, 0, u'a', false}}, "a");
    ExpectMessages(QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"),
                   {{Kind::KeyUp, 0x41, 0, false}}, "a up");
    ExpectMessages(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"),
                   {{Kind::KeyDown, 0x0D, 0, false}, {Kind::Char, 0, u'\r', false}}, "return");
    // The code still names the A key while the character is the control code 1 from the text, so
    // the two can't be derived from each other.
    ExpectMessages(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01"),
                   {{Kind::KeyDown, 0x41, 0, false}, {Kind::Char, 0, 1, false}}, "ctrl-a");
    ExpectMessages(QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier),
                   {{Kind::KeyDown, 0x25, 0, false}}, "left arrow types nothing");
    // This event does carry text, "\x7f", so non-empty text alone must not produce a character
    // message.
    ExpectMessages(QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, "\x7f"),
                   {{Kind::KeyDown, 0x2E, 0, false}}, "delete types nothing");
    // A character outside the basic plane is two code units, as two character messages.
    ExpectMessages(
        QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(U"\U0001F600", 1)),
        {{Kind::KeyDown, 0, 0, false}, {Kind::Char, 0, 0xD83D, false}, {Kind::Char, 0, 0xDE00, false}},
        "emoji");
}

TEST(ZebKeyMap, AutoRepeatBecomesRepeatedKeyDowns) {
    // X11 sends a held key as release-press pairs, both flagged as auto-repeat.
    ExpectMessages(QKeyEvent(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, "b", true), {}, "repeat release");
    // With the paired release swallowed, a held key reads as repeated key-downs and characters,
    // and only the final, unflagged release gives a key-up.
    ExpectMessages(QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b", true),
                   {{Kind::KeyDown, 0x42, 0, true}, {Kind::Char, 0, u'b', true}}, "repeat press");
    ExpectMessages(QKeyEvent(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, "b", false),
                   {{Kind::KeyUp, 0x42, 0, false}}, "final release");
}

// F10 counts as a system key even without Alt. Alt+A drops its text "a", which leaves one message.
TEST(ZebKeyMap, AltKeysAreSystemKeysWithoutCharacters) {
    const auto altA = ZebTranslateKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, "a"));
    ASSERT_EQ(altA.size(), 1u);
    EXPECT_TRUE(altA[0].system);
    const auto f10 = ZebTranslateKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier));
    ASSERT_EQ(f10.size(), 1u);
    EXPECT_TRUE(f10[0].system);
    // Control with Alt stands for AltGr on the platform scripts know, which types characters.
    const auto ctrlAlt = ZebTranslateKeyEvent(
        QKeyEvent(QEvent::KeyPress, Qt::Key_E, Qt::AltModifier | Qt::ControlModifier, "\u20ac"));
    // Key-down first, then the character; the size is asserted because both are indexed below.
    ASSERT_EQ(ctrlAlt.size(), 2u);
    EXPECT_FALSE(ctrlAlt[0].system);
    EXPECT_EQ(ctrlAlt[1].character, u'\u20ac');
}

}  // namespace
