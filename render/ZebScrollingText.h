#pragma once
// What the text-scroll animation needs of the text view it scrolls: one scroll step. The text view
// implements it.
class ZebScrollingText {
public:
    virtual ~ZebScrollingText() = default;
    // Moves the scroll offset by one step; false when the text came round to its start, so the
    // animation pauses before it scrolls on.
    virtual bool AdvanceScroll() = 0;
};
