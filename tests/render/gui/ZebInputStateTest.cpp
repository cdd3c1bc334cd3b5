// Key events need the application (Qt keeps their input device there).
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "render/ZebEvent.h"
#include "render/ZebInputState.h"

namespace {

TEST(ZebInputState, CapsLockCountsOnlyWhileHeld) {
    ZebInputState& input = ZebInputState::Get();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier);
    input.NoteInput(press, QPoint());
    EXPECT_EQ(ZebEvent(ZebEvent::kKeyDown, u'\0', 0x14).GetModifiers(), 0x10);
    input.NoteInput(release, QPoint());
    // Caps Lock is now switched on but no longer held.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "A");
    input.NoteInput(letter, QPoint());
    EXPECT_EQ(ZebEvent(ZebEvent::kKeyDown, u'A', 0x41).GetModifiers(), 0);
}

TEST(ZebInputState, AModifierKeyCountsAsHeldFromItsPressToItsRelease) {
    // The modifiers X reports with a key event are those from before it.
    struct Case {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers reported;
        int expected;
    } cases[] = {
        {QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 0x5},
        {QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, 0x0},
        {QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier, 0xD},
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier | Qt::AltModifier, 0x2},
        {QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, 0x2},
        {QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, 0x8},
    };
    for (const Case& c : cases) {
        QKeyEvent event(c.type, c.key, c.reported);
        ZebInputState::Get().NoteInput(event, QPoint());
        EXPECT_EQ(ZebInputState::Get().ModifierBits(), c.expected) << std::hex << c.key << " " << c.type;
    }
}

}  // namespace
