#pragma once
// QZXMLNameOrder: the order and equality of QZString (locale-aware, width-insensitive, case
// ignored on request) for attribute maps and name matching in XML trees. Names made only of
// ASCII letters, digits, "_", "-", ":" and "." are ordered here without the collator, exactly as
// the collator orders them; any other text goes to QZString::Compare.
#include <array>
#include <cstdint>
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
    // a < b for two plain names, valid only while IsCollated() holds.
    static inline bool PlainLess(std::string_view a, std::string_view b) noexcept;
    // Whether QZString compares through the collator. Without one it falls back to byte order for
    // the whole process, and then plain names have no order of their own here either.
    static bool IsCollated();
};

namespace qzxml_detail {

// Primary weights of the plain characters in the collator's order ("_" < "-" < ":" < "." <
// digits < letters, a letter's two cases sharing one weight); 0 marks every other byte.
inline constexpr std::array<std::uint8_t, 256> kPrimary = [] {
    std::array<std::uint8_t, 256> w{};
    w['_'] = 1;
    w['-'] = 2;
    w[':'] = 3;
    w['.'] = 4;
    for (int d = 0; d < 10; ++d) {
        w['0' + d] = static_cast<std::uint8_t>(10 + d);
    }
    for (int l = 0; l < 26; ++l) {
        w['a' + l] = static_cast<std::uint8_t>(20 + l);
        w['A' + l] = static_cast<std::uint8_t>(20 + l);
    }
    return w;
}();

}  // namespace qzxml_detail

inline bool QZXMLNameOrder::PlainLess(std::string_view x, std::string_view y) noexcept {
    // Each plain character is one collation element: primary weights decide first, then the
    // first difference in case, where lower case comes first.
    const auto& primary = qzxml_detail::kPrimary;
    const size_t n = x.size() < y.size() ? x.size() : y.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned wx = primary[static_cast<unsigned char>(x[i])];
        const unsigned wy = primary[static_cast<unsigned char>(y[i])];
        if (wx != wy) {
            return wx < wy;
        }
    }
    if (x.size() != y.size()) {
        return x.size() < y.size();
    }
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) {
            return x[i] >= 'a';
        }
    }
    return false;
}
