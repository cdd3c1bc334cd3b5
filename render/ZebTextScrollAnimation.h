#pragma once
// The marquee of a text view (the text view's ScrollAnimation): it waits 3000 ms, then moves the
// text every 40 ms, and pauses 3000 ms again whenever the text came round to its start. It never
// ends by itself; its text stops it.
#include "render/QZAnimation.h"
#include "render/ZebScrollingText.h"

class ZebTextScrollAnimation : public QZAnimation {
public:
    static constexpr int kPauseMs = 3000;
    static constexpr int kStepMs = 40;

    explicit ZebTextScrollAnimation(ZebScrollingText& text) : m_text(text) {}

    int Interval() const override { return m_started ? kStepMs : kPauseMs; }
    bool Step() override {
        m_started = true;
        m_started = m_text.AdvanceScroll();
        return true;
    }

    bool IsStarted() const { return m_started; }
    ZebScrollingText& GetText() const { return m_text; }

private:
    bool m_started = false;
    ZebScrollingText& m_text;
};
