#pragma once
// Stands in for the platform's queries about the message being handled: its time, the pointer
// position when it was queued, the state of the modifier keys at that moment, and the double-click
// time. A window notes each input event here before it builds the current event from it, so the
// answers describe that input and not whatever happened since. Caps Lock counts only while the key
// is held down (its on/off state is not asked), from the presses and releases seen. User-interface
// thread only.
#include <QPoint>
#include <Qt>
#include <cstdint>

class QInputEvent;

class ZebInputState {
public:
    static ZebInputState& Get();

    // Notes an input event about to be handled; screenPoint is where the pointer was (for key events
    // the pointer position as the window knows it).
    void NoteInput(const QInputEvent& event, QPoint screenPoint);
    // Notes a posted message that carries no input: the time now and the pointer where it is.
    void NoteMessage();
    // Sets every answer at once (tests).
    void Set(std::uint32_t time, QPoint screenPoint, Qt::KeyboardModifiers modifiers, bool capsLockHeld);

    std::uint32_t MessageTime() const { return m_time; }
    QPoint MessagePos() const { return m_pos; }
    // The engine's modifier bits: Control 0x5 (0x1 and 0x4), Alt 0x2, Shift 0x8, Caps Lock held 0x10.
    int ModifierBits() const;
    // The platform's double-click time in milliseconds, unless a test set one.
    int DoubleClickTime() const;
    void SetDoubleClickTime(int ms) { m_doubleClickTime = ms; }  // 0 goes back to the platform's

private:
    std::uint32_t m_time = 0;
    QPoint m_pos;
    Qt::KeyboardModifiers m_modifiers;
    bool m_capsLockHeld = false;
    int m_doubleClickTime = 0;
};
