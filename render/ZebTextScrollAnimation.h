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

    explicit ZebTextScrollAnimation(ZebScrollingText& text) : text_(text) {}

    int Interval() const override { return started_ ? kStepMs : kPauseMs; }
    bool Step() override {
        started_ = true;
        started_ = text_.AdvanceScroll();
        return true;
    }

    bool IsStarted() const { return started_; }
    ZebScrollingText& GetText() const { return text_; }

private:
    bool started_ = false;
    ZebScrollingText& text_;
};
