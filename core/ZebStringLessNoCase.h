#pragma once
// ZebStringLessNoCase: the order of the runtime's maps keyed by element, action and option names -
// the engine's locale-aware order that ignores case and character width, so "Main", "MAIN" and
// "ｍａｉｎ" name one entry.
#include "core/QZString.h"

struct ZebStringLessNoCase {
    bool operator()(const QZString& a, const QZString& b) const { return a.Compare(b, 1) < 0; }
};
