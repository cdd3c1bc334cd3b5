/*
 * Turns colour text into channels and back, and mixes two colours. Parsing moves one shared index
 * through the text, so a field starts where the previous one stopped, and a channel is stored only
 * once its field has scanned. Blending treats red, green and blue separately.
 */
#include "core/QZColor.h"

#include <cmath>

namespace {

int HexDigit(char32_t c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A' + 10);
    }
    return -1;
}

bool IsScanSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One "%2x" field at position i: white space skipped, then one or two hex digits. A sign, which the
// scanner would take and turn into a negative channel, ends the scan instead.
bool ScanHexField(const std::u32string& text, std::size_t& i, int& value) {
    while (i < text.size() && IsScanSpace(text[i])) {
        ++i;
    }
    int digits = 0;
    int result = 0;
    while (digits < 2 && i < text.size() && HexDigit(text[i]) >= 0) {
        // "7F" gives 7, then 7 * 16 + 15 = 127; a lone "7" stays 7 and is not doubled to 0x77.
        result = result * 16 + HexDigit(text[i]);
        ++i;
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    value = result;
    return true;
}

int BlendChannel(int from, int to, float t) {
    const float mixed = (1.0f - t) * static_cast<float>(from) + t * static_cast<float>(to);
    // Both limits are tested before the cast, since converting NaN or an out-of-range float to int
    // is undefined.
    if (!(mixed > 0.0f)) {
        return 0;  // also NaN
    }
    return mixed >= 255.0f ? 255 : static_cast<int>(mixed);
}

}  // namespace

void QZColor::Parse(const QZString& text, int defaultAlpha) {
    alpha = defaultAlpha & 0xFF;
    red = green = blue = 0;
    const int length = text.GetLength();
    if (length != 7 && length != 9) {
        return;
    }
    std::u32string characters;
    for (char32_t c : text) {
        characters.push_back(c);
    }
    if (characters[0] != '#') {
        return;
    }
    std::size_t i = 1;
    // "#12G456" sets red to 18 and stops at G, leaving green and blue 0 and alpha at its default.
    for (int* field : {&red, &green, &blue, &alpha}) {
        if (field == &alpha && length != 9) {
            break;
        }
        if (!ScanHexField(characters, i, *field)) {
            break;
        }
    }
}

QZColor QZColor::Blend(const QZColor& other, float t) const {
    if (t == 0.0f) {
        return *this;
    }
    if (t >= 1.0f) {
        return other;
    }
    return QZColor{255, BlendChannel(red, other.red, t), BlendChannel(green, other.green, t),
                   BlendChannel(blue, other.blue, t)};
}

QZString QZColor::ToHexString() const {
    // The masks keep two digits per channel: 256 prints as 00, not 100.
    return QZString::Format("#%02X%02X%02X", static_cast<unsigned>(red & 0xFF),
                            static_cast<unsigned>(green & 0xFF), static_cast<unsigned>(blue & 0xFF));
}
