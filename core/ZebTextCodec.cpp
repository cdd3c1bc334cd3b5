#include "core/ZebTextCodec.h"

#include <climits>
#include <new>

#include "core/QZString.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) noexcept {
    return (b & 0xC0) == 0x80;
}

// Bytes in the sequence that starts with lead byte b; 0 for a byte that cannot start one.
int SequenceLength(unsigned char b) noexcept {
    if (b < 0x80) {
        return 1;
    }
    if (b < 0xC0) {
        return 0;
    }
    if (b < 0xE0) {
        return 2;
    }
    if (b < 0xF0) {
        return 3;
    }
    if (b < 0xF8) {
        return 4;
    }
    return 0;
}

}  // namespace

int ZebEncodeUTF8(char32_t codePoint, char* out) noexcept {
    char32_t c = codePoint;
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c <= 0xFFFF) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

char32_t ZebDecodeUTF8(const char* p, int available, int* byteLength) {
    if (p == nullptr || available <= 0) {
        throw QZString::InvalidEncoding{};
    }
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const unsigned char lead = u[0];
    int length = 1;
    char32_t value;
    if (lead < 0x80) {
        value = lead;
    } else if (lead < 0xC0) {
        throw QZString::InvalidEncoding{};
    } else if (lead >= 0xF8) {
        value = kReplacement;
    } else {
        length = SequenceLength(lead);
        if (length > available) {
            throw QZString::InvalidEncoding{};
        }
        value = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            value = (value << 6) | (u[i] & 0x3F);
        }
    }
    if (byteLength != nullptr) {
        *byteLength = length;
    }
    return value;
}

int ZebUTF16ToUTF8(const char16_t* units, int n, QZBuffer& out, int* charCount) {
    int count = 0;
    if (units == nullptr || n <= 0) {
        out.Clear();
        if (charCount != nullptr) {
            *charCount = 0;
        }
        return 0;
    }
    if (n > INT_MAX / 4) {
        throw std::bad_alloc();
    }
    out.Clear();
    out.Reserve(n * 4);
    char* dst = reinterpret_cast<char*>(out.SetLength(n * 4));
    int bytes = 0;
    for (int i = 0; i < n; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (i + 1 < n) {
                if (c >= 0xDC00) {
                    throw QZString::InvalidEncoding{};
                }
                const char32_t low = units[i + 1];
                if (low < 0xDC00 || low > 0xDFFF) {
                    throw QZString::InvalidEncoding{};
                }
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        }
        bytes += ZebEncodeUTF8(c, dst + bytes);
        ++count;
    }
    out.SetLength(bytes);
    if (charCount != nullptr) {
        *charCount = count;
    }
    return bytes;
}

int ZebUTF8ToUTF16(const char* utf8, int byteLength, int charCount, QZBuffer& out) {
    out.Clear();
    if (utf8 == nullptr || byteLength <= 0) {
        return 0;
    }
    // Two units per character; a byte never yields more than one character, so the byte length
    // bounds the need should the count be short.
    int room = charCount > 0 && charCount < byteLength ? charCount : byteLength;
    if (room > INT_MAX / 4) {
        throw std::bad_alloc();
    }
    out.Reserve(room * 4);
    auto* dst = reinterpret_cast<char16_t*>(out.SetLength(room * 4));
    int units = 0;
    int pos = 0;
    int chars = 0;
    while (pos < byteLength) {
        int length = 0;
        char32_t c = ZebDecodeUTF8(utf8 + pos, byteLength - pos, &length);
        pos += length;
        if (++chars > room) {
            // The caller's count was short; widen to the byte bound.
            room = byteLength;
            out.Reserve(room * 4);
            dst = reinterpret_cast<char16_t*>(out.SetLength(room * 4));
        }
        if (c > 0x10FFFF) {
            out.Clear();
            throw QZString::InvalidEncoding{};
        }
        if (c > 0xFFFF) {
            c -= 0x10000;
            dst[units++] = static_cast<char16_t>(0xD800 + (c >> 10));
            dst[units++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            dst[units++] = static_cast<char16_t>(c);
        }
    }
    out.SetLength(units * 2);
    return units;
}

bool ZebValidateUTF8(const char* p, int n, int* charCount) noexcept {
    int count = 0;
    if (p != nullptr && n > 0) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        int i = 0;
        while (i < n) {
            const int length = SequenceLength(u[i]);
            if (length == 0 || length > n - i) {
                return false;
            }
            for (int k = 1; k < length; ++k) {
                if (!IsContinuation(u[i + k])) {
                    return false;
                }
            }
            i += length;
            ++count;
        }
    }
    if (charCount != nullptr) {
        *charCount = count;
    }
    return true;
}

int ZebWideLength(const char16_t* text) noexcept {
    if (text == nullptr) {
        return 0;
    }
    int n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}
