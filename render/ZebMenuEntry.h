#pragma once
// ZebMenuEntry: one entry of a menu a widget window shows - a command with its text and state, or a
// separator. Menus are built as lists of entries first, so what a menu holds can be checked without
// showing it, and are shown from the list.
#include <vector>

#include "core/QZString.h"

struct ZebMenuEntry {
    // A separator has command 0 and no text.
    unsigned command = 0;
    QZString text;
    bool enabled = true;
    bool checked = false;

    bool IsSeparator() const { return command == 0; }
    static ZebMenuEntry Separator() { return ZebMenuEntry(); }
    static ZebMenuEntry Command(unsigned id, const QZString& text) {
        return ZebMenuEntry{id, text, true, false};
    }
};

using ZebMenu = std::vector<ZebMenuEntry>;
