#pragma once
// QZTextShadow: the drop shadow of a text - on or off, its offset from the text, its colour and its
// opacity (0 to 255). Texts of widgets and the text items of about boxes carry one. A plain value.
#include "core/QZColor.h"

struct QZTextShadow {
    bool enabled = false;
    int hOffset = 0;
    int vOffset = 0;
    QZColor color{255, 0, 0, 0};
    int opacity = 255;

    bool operator==(const QZTextShadow&) const = default;
};
