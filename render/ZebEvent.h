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
    QZString GetTypeName() const { return QZString(TypeName(type_)); }

    int GetType() const { return type_; }
    QPoint GetScreenPoint() const { return screen_; }
    QPoint GetWindowPoint() const { return window_; }
    int GetClickCount() const { return clickCount_; }
    QPoint GetViewPoint() const { return view_; }
    void SetViewPoint(QPoint point) { view_ = point; }
    char16_t GetCharacter() const { return character_; }
    int GetKeyCode() const { return keyCode_; }
    int GetModifiers() const { return modifiers_; }
    std::uint32_t GetTime() const { return time_; }
    QZString GetData() const { return data_; }

private:
    void StampInputState();
    void CountClicks();

    int type_ = kNone;
    QPoint screen_;
    QPoint window_;
    int clickCount_ = 0;
    QPoint view_;
    char16_t character_ = 0;
    int keyCode_ = 0;
    int modifiers_ = 0;
    std::uint32_t time_ = 0;
    QZString data_;
};
