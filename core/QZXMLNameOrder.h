#pragma once
// QZXMLNameOrder: the order and equality of QZString (locale-aware, width-insensitive, case
// ignored on request) for attribute maps and name matching in XML trees. Names made only of
// ASCII letters, digits, "_", "-", ":" and "." are ordered here without the collator, exactly as
// the collator orders them; any other text goes to QZString::Compare.
#include <string_view>

#include "core/QZString.h"

struct QZXMLNameOrder {
    bool operator()(const QZString& a, const QZString& b) const { return Less(a, b); }

    // The same answer as a < b.
    static bool Less(const QZString& a, const QZString& b);
    // The same answer as QZString(a).Compare(QZString(b), flags) == 0 (flags 1 ignores case).
    static bool Equal(std::string_view a, std::string_view b, int flags);
    static bool Equal(const QZString& a, const QZString& b, int flags);

    // Every byte is one of the characters ordered here.
    static bool IsPlain(std::string_view text) noexcept;
};
