/*
 * Reads a number from the start of a text and ignores what follows it; the integer is parsed by
 * hand with clamping, the real by the C library under a fixed "C" locale.
 */
#include "core/ZebLeadingNumber.h"

#include <locale.h>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

bool IsAsciiSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

locale_t CLocale() noexcept {
    // Created once on first use and kept for the life of the process; a null result makes the
    // caller use plain strtod.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

int ZebLeadingInt(std::string_view text) noexcept {
    size_t i = 0;
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The limit is one past INT_MAX so that "-2147483648" still reads exactly; stopping beyond
        // it keeps long digit runs from overflowing value.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double ZebLeadingReal(std::string_view text) noexcept {
    try {
        const std::string copy(text);  // strtod needs the terminator
        const locale_t c = CLocale();
        return c != static_cast<locale_t>(nullptr) ? strtod_l(copy.c_str(), nullptr, c)
                                                   : std::strtod(copy.c_str(), nullptr);
    } catch (...) {
        return 0.0;
    }
}
