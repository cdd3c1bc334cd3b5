#include "core/QZXMLNameOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Primary weights of the plain characters in the collator's order ("_" < "-" < ":" < "." <
// digits < letters, a letter's two cases sharing one weight); 0 marks every other byte.
constexpr std::array<std::uint8_t, 256> kPrimary = [] {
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

unsigned char Byte(char c) noexcept { return static_cast<unsigned char>(c); }

bool IsLowerAscii(char c) noexcept { return c >= 'a' && c <= 'z'; }

char FoldAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Whether QZString compares through the collator. Without one it falls back to byte order for the
// whole process, and then so must every comparison here.
bool Collated() {
    static const bool collated = QZString("a").Compare(QZString("B")) < 0;
    return collated;
}

bool PlainPair(std::string_view x, std::string_view y) {
    return QZXMLNameOrder::IsPlain(x) && QZXMLNameOrder::IsPlain(y) && Collated();
}

}  // namespace

bool QZXMLNameOrder::IsPlain(std::string_view text) noexcept {
    return std::all_of(text.begin(), text.end(), [](char c) { return kPrimary[Byte(c)] != 0; });
}

bool QZXMLNameOrder::Less(const QZString& a, const QZString& b) {
    const std::string_view x = a.ToStringView();
    const std::string_view y = b.ToStringView();
    if (!PlainPair(x, y)) {
        return a < b;
    }
    // Each plain character is one collation element: primary weights decide first, then the
    // first difference in case, where lower case comes first.
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned wx = kPrimary[Byte(x[i])];
        const unsigned wy = kPrimary[Byte(y[i])];
        if (wx != wy) {
            return wx < wy;
        }
    }
    if (x.size() != y.size()) {
        return x.size() < y.size();
    }
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) {
            return IsLowerAscii(x[i]);
        }
    }
    return false;
}

bool QZXMLNameOrder::Equal(std::string_view a, std::string_view b, int flags) {
    if (a == b) {
        return true;
    }
    if (PlainPair(a, b)) {
        // Plain names that differ by more than case differ at the primary level.
        return flags == 1 && a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) { return FoldAscii(p) == FoldAscii(q); });
    }
    return QZString(a).Compare(QZString(b), flags) == 0;
}

bool QZXMLNameOrder::Equal(const QZString& a, const QZString& b, int flags) {
    const std::string_view x = a.ToStringView();
    const std::string_view y = b.ToStringView();
    if (x == y || PlainPair(x, y)) {
        return Equal(x, y, flags);
    }
    return a.Compare(b, flags) == 0;
}
