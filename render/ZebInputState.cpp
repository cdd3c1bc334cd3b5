/*
 * Keeps one process-wide record of the latest input and answers queries about time, pointer,
 * modifier keys and double-click speed from it. Each note overwrites what came before, so an
 * answer is right only if the event was noted before its handler asks. A posted message renews the
 * time and position but leaves the keys as the last input left them.
 */
#include "render/ZebInputState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>

#include "platform/ZebClock.h"

namespace {
constexpr int kControlBits = 0x5;
constexpr int kAltBit = 0x2;
constexpr int kShiftBit = 0x8;
constexpr int kCapsLockHeldBit = 0x10;
// What the platform scripts were written for uses when no application can be asked.
constexpr int kFallbackDoubleClickTime = 500;
}  // namespace

ZebInputState& ZebInputState::Get() {
    static ZebInputState state;
    return state;
}

void ZebInputState::NoteInput(const QInputEvent& event, QPoint screenPoint) {
    // Only the low 32 bits are kept, so a millisecond count wraps to 0 after about 49.7 days.
    m_time = static_cast<std::uint32_t>(event.timestamp());
    m_pos = screenPoint;
    m_modifiers = event.modifiers();
    if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(event);
        const bool press = event.type() == QEvent::KeyPress;
        // Repeats are ignored because the releases among them would clear the flag while the key
        // is still down.
        if (key.key() == Qt::Key_CapsLock && !key.isAutoRepeat()) m_capsLockHeld = press;
        // X reports the modifiers as they were before the key; the key's own state counts from its
        // press and no longer at its release.
        Qt::KeyboardModifier own = Qt::NoModifier;
        switch (key.key()) {
            case Qt::Key_Control:
                own = Qt::ControlModifier;
                break;
            case Qt::Key_Shift:
                own = Qt::ShiftModifier;
                break;
            case Qt::Key_Alt:
                own = Qt::AltModifier;
                break;
            default:
                break;
        }
        // With Control down, pressing Shift gives both flags and ModifierBits() 0x5 | 0x8 = 0xD;
        // releasing Shift goes back to 0x5.
        if (own != Qt::NoModifier) m_modifiers.setFlag(own, press);
    }
}

void ZebInputState::NoteMessage() {
    m_time = static_cast<std::uint32_t>(ZebNowMs());
    // Without an application there is no cursor to ask, and the last position stays.
    if (qGuiApp != nullptr) m_pos = QCursor::pos();
}

void ZebInputState::Set(std::uint32_t time, QPoint screenPoint, Qt::KeyboardModifiers modifiers,
                        bool capsLockHeld) {
    m_time = time;
    m_pos = screenPoint;
    m_modifiers = modifiers;
    m_capsLockHeld = capsLockHeld;
}

int ZebInputState::ModifierBits() const {
    int bits = 0;
    if (m_modifiers & Qt::ControlModifier) bits |= kControlBits;
    if (m_modifiers & Qt::AltModifier) bits |= kAltBit;
    if (m_modifiers & Qt::ShiftModifier) bits |= kShiftBit;
    if (m_capsLockHeld) bits |= kCapsLockHeldBit;
    return bits;
}

int ZebInputState::DoubleClickTime() const {
    if (m_doubleClickTime > 0) return m_doubleClickTime;
    if (qGuiApp == nullptr) return kFallbackDoubleClickTime;
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}
