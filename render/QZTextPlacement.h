#pragma once
// Where a one-line text goes in its window: the text is placed by its baseline, and its rectangle is
// two pixels wider than its size, so the last glyph's overhang is not cut off. Pure arithmetic over
// the measured text, shared by the text view and its tests.
#include <QRect>
#include <optional>

struct QZTextPlacementInput {
    // hOffset and vOffset (-1: unset); vOffset is the baseline.
    int x = -1;
    int y = -1;
    // The view's size (explicit, else natural).
    int width = 0;
    int height = 0;
    // 0 start, 1 centre, 2 end (the view's horizontal alignment).
    int hAlign = 0;
    float measuredWidth = 0;
    float ascent = 0;
    // The window's width, when the text is in a window.
    std::optional<int> windowWidth;
};

struct QZTextPlacement {
    // Where the text's line box starts (its top-left); the baseline is at originY + ascent.
    float originX = 0;
    float originY = 0;
    // The rectangle the text is clipped to, hit in and truncated to; also the view's frame.
    QRect rect;
};

QZTextPlacement ZebPlaceText(const QZTextPlacementInput& input);
