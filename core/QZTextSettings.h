#pragma once
// QZTextSettings: one text item of a widget's about box - the text, how it is set (font, style,
// size, colour) and where (offsets over the page image), with an optional drop shadow. The loader
// fills it from the widget file, the about-box element holds it and the about box draws it.
// A plain value.
#include "core/QZColor.h"
#include "core/QZString.h"
#include "core/QZTextShadow.h"

struct QZTextSettings {
    using Shadow = QZTextShadow;

    QZString text;
    QZString font;
    QZString style;
    int size = 0;
    int hOffset = 0;
    int vOffset = 0;
    QZColor color = OpaqueBlack();
    Shadow shadow;

    static constexpr QZColor OpaqueBlack() noexcept { return QZColor{255, 0, 0, 0}; }
};
