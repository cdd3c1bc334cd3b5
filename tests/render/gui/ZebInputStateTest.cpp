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

}  // namespace
