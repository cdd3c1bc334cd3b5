/*
 * Compares names as QZString does, but takes a shortcut when both are plain and the collator is in
 * use. Everything else falls back to QZString, so callers get the same answer either way.
 */
#include "core/QZXMLNameOrder.h"

#include <algorithm>

namespace {

using qzxml_detail::kPrimary;

// A plain char may be signed; without the cast, bytes from 0x80 up could give a negative table
// index.
unsigned char Byte(char c) noexcept { return static_cast<unsigned char>(c); }

char FoldAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool PlainPair(std::string_view x, std::string_view y) {
    return QZXMLNameOrder::IsPlain(x) && QZXMLNameOrder::IsPlain(y) && QZXMLNameOrder::IsCollated();
}

}  // namespace

bool QZXMLNameOrder::IsPlain(std::string_view text) noexcept {
    return std::all_of(text.begin(), text.end(), [](char c) { return kPrimary[Byte(c)] != 0; });
}

bool QZXMLNameOrder::IsCollated() {
    // Byte order puts "B" (0x42) before "a" (0x61), while the collator puts "a" first, so this one
    // comparison tells them apart. The answer is kept for the process.
    static const bool collated = QZString("a").Compare(QZString("B")) < 0;
    return collated;
}

bool QZXMLNameOrder::Less(const QZString& a, const QZString& b) {
    const std::string_view x = a.ToStringView();
    const std::string_view y = b.ToStringView();
    return PlainPair(x, y) ? PlainLess(x, y) : a < b;
}

bool QZXMLNameOrder::Equal(std::string_view a, std::string_view b, int flags) {
    if (a == b) {
        return true;
    }
    // For example, "Width" and "width" are equal with flags 1 and different with flags 0.
    if (PlainPair(a, b)) {
        // Plain names that differ by more than case differ at the primary level.
        return flags == 1 && a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](char p, char q) { return FoldAscii(p) == FoldAscii(q); });
    }
    return QZString(a).Compare(QZString(b), flags) == 0;
}

bool QZXMLNameOrder::Equal(const QZString& a, const QZString& b, int flags) {
    const std::string_view x = a.ToStringView();
    const std::string_view y = b.ToStringView();
    // These cases are settled on the bytes; other text is compared below through the strings at
    // hand, which avoids building two new ones.
    if (x == y || PlainPair(x, y)) {
        return Equal(x, y, flags);
    }
    return a.Compare(b, flags) == 0;
}
