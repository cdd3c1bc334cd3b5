/*
 * Turns UTF-16 bytes of either byte order into UTF-8 in one pass. The string function cuts the
 * text at a zero unit if asked, sizes a buffer for the worst case, lets the converter write
 * straight into it, then trims it and hands it over with the character count.
 */
#include "core/ZebUtf16Bytes.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

std::size_t ZebUtf16UnitsBeforeNul(const unsigned char* units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Both bytes must be zero, so the test holds for either byte order.
        if (units[2 * i] == 0 && units[2 * i + 1] == 0) {
            return i;
        }
    }
    return count;
}

char* ZebUtf16BytesToUtf8(const unsigned char* units, std::size_t count, bool bigEndian, char* dst,
                          std::size_t* charCount) {
    const auto unitAt = [units, bigEndian](std::size_t i) -> char32_t {
        const unsigned char* p = units + 2 * i;
        return bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
    };
    const auto put3 = [&dst](char32_t c) {
        dst[0] = static_cast<char>(0xE0 | (c >> 12));
        dst[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        dst[2] = static_cast<char>(0x80 | (c & 0x3F));
        dst += 3;
    };
    // Four ASCII units at a time while they last: their high bytes and top bits are all zero.
    const std::uint64_t asciiMask = bigEndian ? 0x80FF80FF80FF80FFULL : 0xFF80FF80FF80FF80ULL;
    std::size_t i = 0;
    std::size_t pairs = 0;  // each pair is two units but one character
    while (i < count) {
        // The mask and shifts expect the first byte in the lowest bits of the word, so other
        // machines, and the last one to three units, go unit by unit.
        if (count - i >= 4 && std::endian::native == std::endian::little) {
            std::uint64_t four;
            std::memcpy(&four, units + 2 * i, 8);
            if ((four & asciiMask) == 0) {
                // Big-endian units carry the ASCII byte second: 00 41 loads as 0x4100, so 8 more
                // bits are shifted off.
                const int shift = bigEndian ? 8 : 0;
                dst[0] = static_cast<char>(four >> shift);
                dst[1] = static_cast<char>(four >> (16 + shift));
                dst[2] = static_cast<char>(four >> (32 + shift));
                dst[3] = static_cast<char>(four >> (48 + shift));
                dst += 4;
                i += 4;
                continue;
            }
        }
        char32_t c = unitAt(i++);
        if (c < 0x80) {
            *dst++ = static_cast<char>(c);
        } else if (c < 0x800) {
            dst[0] = static_cast<char>(0xC0 | (c >> 6));
            dst[1] = static_cast<char>(0x80 | (c & 0x3F));
            dst += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // i has already moved past c, so this means c was the last unit, whether a high or a
            // low surrogate.
            if (i == count) {
                put3(0xFFFD);
                continue;
            }
            const char32_t low = unitAt(i);
            if (c >= 0xDC00 || low < 0xDC00 || low > 0xDFFF) {
                return nullptr;
            }
            ++i;
            ++pairs;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            dst[0] = static_cast<char>(0xF0 | (c >> 18));
            dst[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            dst[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            dst[3] = static_cast<char>(0x80 | (c & 0x3F));
            dst += 4;
        } else {
            put3(c >= 0xFFFE ? 0xFFFD : c);
        }
    }
    // Every unit outside a pair gave one character, replacements included; malformed input returns
    // earlier and leaves the count unset.
    if (charCount != nullptr) {
        *charCount = count - pairs;
    }
    return dst;
}

std::optional<QZString> ZebUtf16BytesToString(const unsigned char* units, std::size_t count, bool bigEndian,
                                              bool stopAtNul) {
    if (stopAtNul) {
        count = ZebUtf16UnitsBeforeNul(units, count);
    }
    // Keeps count * 3 + 1 within int for the casts below; tested after the cut, so only the units
    // really converted matter.
    if (count > static_cast<std::size_t>(INT_MAX - 1) / 3) {
        throw std::bad_alloc();
    }
    // The UTF-8 is written into a block the text may take over, with room for its NUL.
    QZBuffer utf8;
    // Three bytes per unit are enough, because a surrogate pair takes four bytes for its two
    // units.
    utf8.Reserve(static_cast<int>(count * 3 + 1));
    char* const begin = reinterpret_cast<char*>(utf8.SetLength(static_cast<int>(count * 3 + 1)));
    std::size_t characters = 0;
    const char* end = ZebUtf16BytesToUtf8(units, count, bigEndian, begin, &characters);
    if (end == nullptr) {
        return std::nullopt;
    }
    utf8.SetLength(static_cast<int>(end - begin));
    return QZString::AdoptValidatedUTF8(std::move(utf8), static_cast<int>(characters));
}
