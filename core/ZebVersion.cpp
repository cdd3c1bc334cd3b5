#include "core/ZebVersion.h"

#include <array>
#include <climits>
#include <string_view>

namespace {

using Version = std::array<int, 3>;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an integer as "%d" does (blanks, a sign, digits) from position i on; values beyond the int
// range are clamped. False, i untouched, when no digit follows.
bool ReadInteger(std::string_view text, std::size_t& i, int& value) {
    std::size_t p = i;
    while (p < text.size() && IsBlank(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !IsDigit(text[p])) return false;
    long long magnitude = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
        if (magnitude <= static_cast<long long>(INT_MAX) + 1) magnitude = magnitude * 10 + (text[p] - '0');
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(signedValue < INT_MIN ? INT_MIN : signedValue > INT_MAX ? INT_MAX : signedValue);
    i = p;
    return true;
}

// "%d.%d.%d": how many numbers were read (0 to 3); the others stay 0.
int ScanDotted(std::string_view text, Version& version) {
    version = {0, 0, 0};
    std::size_t i = 0;
    int read = 0;
    while (read < 3) {
        if (read > 0) {
            if (i >= text.size() || text[i] != '.') break;
            ++i;
        }
        if (!ReadInteger(text, i, version[static_cast<std::size_t>(read)])) break;
        ++read;
    }
    return read;
}

// The integer a piece begins with, as the runtime's atoi reads it; 0 when it begins with none.
int PieceValue(std::string_view piece) {
    std::size_t i = 0;
    int value = 0;
    return ReadInteger(piece, i, value) ? value : 0;
}

Version SplitPieces(std::string_view text) {
    Version version = {0, 0, 0};
    std::size_t start = 0;
    for (std::size_t n = 0; n < version.size() && start <= text.size(); ++n) {
        const std::size_t dot = text.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? text.size() : dot;
        version[n] = PieceValue(text.substr(start, end - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return version;
}

}  // namespace

QZString ZebGetEngineVersion() { return QZString(kZebEngineVersion); }

int ZebCompareVersions(const QZString& a, const QZString& b) {
    if (a.IsEmpty() || b.IsEmpty()) return 0;
    Version va;
    Version vb;
    if (ScanDotted(a.ToStringView(), va) == 0 || ScanDotted(b.ToStringView(), vb) == 0) return 0;
    for (std::size_t i = 0; i < va.size(); ++i) {
        if (va[i] != vb[i]) return va[i] > vb[i] ? 1 : -1;
    }
    return 0;
}

bool ZebIsNewerVersion(const QZString& a, const QZString& b) {
    return SplitPieces(a.ToStringView()) > SplitPieces(b.ToStringView());
}

QZString ZebGetPlatformName() { return QZString(kZebPlatformName); }

QZString ZebGetAppearance() { return QZString(kZebAppearance); }
