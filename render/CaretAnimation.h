#pragma once
// CaretAnimation: the blink of a text area's caret. Every interval (half the desktop's cursor flash
// period) it toggles the caret, which asks for a redraw; it never ends by itself: the text area stops
// it when the caret gives way to a selection or the area loses the keyboard, and restarts its period
// (Reschedule) whenever the caret moves, so a moving caret stays visible.
#include "render/QZAnimation.h"

// What the animation blinks.
class ZebBlinkingCaret {
public:
    virtual ~ZebBlinkingCaret() = default;
    virtual void ToggleCaret() = 0;
};

class CaretAnimation : public QZAnimation {
public:
    CaretAnimation(ZebBlinkingCaret& caret, int intervalMs) : m_caret(caret), m_interval(intervalMs) {}

    int Interval() const override { return m_interval; }
    bool Step() override {
        m_caret.ToggleCaret();
        return true;
    }

private:
    ZebBlinkingCaret& m_caret;
    int m_interval;
};
