#pragma once
// The one current input event of the process: what scripts ask about the input that triggered
// them. Windows overwrite it just before they raise an element event. Entering or leaving a view
// makes no event of its own; the window then only sets the view point of the current one.
// User-interface thread only.
#include <QPoint>
#include <cstdint>

#include "core/QZString.h"

class ZebEvent {
public:
    enum Type : int {
        kNone = 0,
        kMouseDown = 1,
        kMouseUp = 2,
        kKeyPress = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kMouseMoved = 7,
        kRunCommandInBgComplete = 9,
        kMessage = 10,
    };

    // Every field 0, no data.
    ZebEvent() = default;
    // A mouse event; presses and releases count their clicks.
    ZebEvent(int type, QPoint screenPoint, QPoint windowPoint);
    // A key event at the pointer position of the message being handled.
    ZebEvent(int type, char16_t character, int keyCode);
    // A background-command completion or a message, carrying its text.
    ZebEvent(int type, const QZString& data);

    // The process-wide record.
    static ZebEvent& Current();
    // Forgets the last click (tests).
    static void ResetClickCounting();

    static const char* TypeName(int type);
    QZString GetTypeName() const { return QZString(TypeName(m_type)); }

    int GetType() const { return m_type; }
    QPoint GetScreenPoint() const { return m_screen; }
    QPoint GetWindowPoint() const { return m_window; }
    int GetClickCount() const { return m_clickCount; }
    QPoint GetViewPoint() const { return m_view; }
    void SetViewPoint(QPoint point) { m_view = point; }
    char16_t GetCharacter() const { return m_character; }
    int GetKeyCode() const { return m_keyCode; }
    int GetModifiers() const { return m_modifiers; }
    std::uint32_t GetTime() const { return m_time; }
    QZString GetData() const { return m_data; }

private:
    void StampInputState();
    void CountClicks();

    int m_type = kNone;
    QPoint m_screen;
    QPoint m_window;
    int m_clickCount = 0;
    QPoint m_view;
    char16_t m_character = 0;
    int m_keyCode = 0;
    int m_modifiers = 0;
    std::uint32_t m_time = 0;
    QZString m_data;
};
