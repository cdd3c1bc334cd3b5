#include "core/ZebTextCodec.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/QZString.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Bytes of the leading ASCII run of the `size` bytes at p (the first byte need not be ASCII).
// Whole words are read with memcpy and never beyond p + size; the first byte of 0x80 and up in a
// word is found from the word's high bits in memory order.
std::size_t AsciiRunLength(const unsigned char* p, std::size_t size) noexcept {
    std::size_t i = 0;
    while (size - i >= 16) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, p + i + 8, 8);
        if (((a | b) & kHighBits) != 0) {
            break;
        }
        i += 16;
    }
    while (size - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const std::uint64_t high = word & kHighBits;
        if (high != 0) {
            const int bit =
                std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high);
            return i + static_cast<std::size_t>(bit) / 8;
        }
        i += 8;
    }
    while (i < size && p[i] < 0x80) {
        ++i;
    }
    return i;
}

// The number of bytes whose top bit is set in flags, which holds nothing but top bits; a multiply
// adds the eight lanes (std::popcount is a library call on the base instruction set).
inline std::size_t CountFlags(std::uint64_t flags) noexcept {
    return static_cast<std::size_t>(((flags >> 7) * 0x0101010101010101ULL) >> 56);
}

// Eight bytes with the first at the lowest bits, whatever the machine's byte order.
inline std::uint64_t LoadLittle(const unsigned char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// Checks the UTF-8 structure of eight bytes (the first at the lowest bits) in one go. Each byte's
// class becomes a flag in its top bit; every lead byte requires continuation bytes in the next one
// to three positions, and the word is well-formed exactly when the required positions and the
// continuation bytes coincide and no byte is 0xF8 or above. `pending` carries the requirements
// that run past the word into the next; `continuations` adds the word's continuation bytes.
// `leads` receives the word's lead bytes of 0xC0 and up, one top bit each.
[[gnu::always_inline]] inline bool CheckWord(std::uint64_t word, std::uint64_t& pending,
                                             std::size_t& continuations, std::uint64_t& leads) noexcept {
    const std::uint64_t bit7 = word & kHighBits;
    const std::uint64_t bit6 = (word << 1) & kHighBits;
    const std::uint64_t bit5 = (word << 2) & kHighBits;
    const std::uint64_t bit4 = (word << 3) & kHighBits;
    const std::uint64_t bit3 = (word << 4) & kHighBits;
    const std::uint64_t continuation = bit7 & ~bit6;
    const std::uint64_t lead = bit7 & bit6;        // 0xC0 and up
    const std::uint64_t lead3up = lead & bit5;     // 0xE0 and up
    const std::uint64_t lead4up = lead3up & bit4;  // 0xF0 and up
    const std::uint64_t invalid = lead4up & bit3;  // 0xF8 and up
    const std::uint64_t required = pending | (lead << 8) | (lead3up << 16) | (lead4up << 24);
    pending = (lead >> 56) | (lead3up >> 48) | (lead4up >> 40);
    continuations += CountFlags(continuation);
    leads = lead;
    return (required ^ continuation) == 0 && invalid == 0;
}

// True when the lead byte at i (of 0xC0 and up, in structurally valid UTF-8) starts a form that the
// structure allows but strict UTF-8 does not: an overlong form, an encoded surrogate or a value
// above U+10FFFF.
inline bool StartsLaxForm(const unsigned char* p, std::size_t n, std::size_t i) noexcept {
    const unsigned char lead = p[i];
    const unsigned char next = i + 1 < n ? p[i + 1] : 0x80;
    return lead == 0xC0 || lead == 0xC1 || lead >= 0xF5 || (lead == 0xE0 && next < 0xA0) ||
           (lead == 0xED && next >= 0xA0) || (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next >= 0x90);
}

// Whether any lead byte flagged in `leads` (one top bit per byte of the word at p[at]) starts a lax form.
inline bool AnyLaxForm(const unsigned char* p, std::size_t n, std::size_t at, std::uint64_t leads) noexcept {
    for (; leads != 0; leads &= leads - 1) {
        // The word was loaded with its first byte lowest (LoadLittle).
        if (StartsLaxForm(p, n, at + static_cast<std::size_t>(std::countr_zero(leads)) / 8)) {
            return true;
        }
    }
    return false;
}

// The structure check of ZebValidateUTF8; with kStrictness it also finds, in the same pass, whether
// a lax form occurs (stored in lax).
template <bool kStrictness>
bool ValidateUTF8(const char* p, int n, int* charCount, bool* lax) noexcept {
    if (kStrictness) {
        *lax = false;
    }
    if (p == nullptr || n <= 0) {
        if (charCount != nullptr) {
            *charCount = 0;
        }
        return true;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const std::size_t size = static_cast<std::size_t>(n);
    std::size_t continuations = 0;
    std::uint64_t pending = 0;  // continuation bytes owed to the next word by its predecessor
    std::uint64_t leads = 0;
    bool foundLax = false;
    const auto checkLeads = [&](std::size_t at) {
        if (kStrictness && leads != 0 && !foundLax) {
            foundLax = AnyLaxForm(u, size, at, leads);
        }
    };
    std::size_t i = 0;
    while (size - i >= 16) {
        const std::uint64_t a = LoadLittle(u + i);
        const std::uint64_t b = LoadLittle(u + i + 8);
        if (pending == 0 && ((a | b) & kHighBits) == 0) {
            i += 16;  // ASCII needs no further look
            continue;
        }
        if (!CheckWord(a, pending, continuations, leads)) {
            return false;
        }
        checkLeads(i);
        if (!CheckWord(b, pending, continuations, leads)) {
            return false;
        }
        checkLeads(i + 8);
        i += 16;
    }
    while (i < size) {
        // The last bytes, zero-padded to a word: a missing continuation byte lands on padding.
        unsigned char tail[8] = {};
        const std::size_t k = std::min<std::size_t>(8, size - i);
        std::memcpy(tail, u + i, k);
        if (!CheckWord(LoadLittle(tail), pending, continuations, leads)) {
            return false;
        }
        checkLeads(i);
        i += k;
    }
    if (pending != 0) {
        return false;
    }
    if (charCount != nullptr) {
        *charCount = n - static_cast<int>(continuations);
    }
    if (kStrictness) {
        *lax = foundLax;
    }
    return true;
}

bool IsContinuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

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
        const char* next = p;
        value = ZebDecodeValidUTF8(next, p + length);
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
    return ValidateUTF8<false>(p, n, charCount, nullptr);
}

bool ZebValidateUTF8(const char* p, int n, int* charCount, bool* strict) noexcept {
    bool lax = false;
    const bool valid = ValidateUTF8<true>(p, n, charCount, &lax);
    *strict = valid && !lax;
    return valid;
}

int ZebCountUTF8Characters(const char* p, int n) noexcept {
    if (p == nullptr || n <= 0) {
        return 0;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const std::size_t size = static_cast<std::size_t>(n);
    std::size_t continuations = 0;
    std::size_t i = 0;
    // A continuation byte is 10xxxxxx: bit 7 set and bit 6 clear.
    for (; size - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, u + i, 8);
        continuations += CountFlags(word & ~(word << 1) & kHighBits);
    }
    for (; i < size; ++i) {
        continuations += IsContinuation(u[i]) ? 1 : 0;
    }
    return n - static_cast<int>(continuations);
}

int ZebUTF8OffsetOfCharacter(const char* p, int n, int index) noexcept {
    if (p == nullptr || n <= 0 || index <= 0) {
        return 0;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const std::size_t size = static_cast<std::size_t>(n);
    std::size_t left = static_cast<std::size_t>(index);
    std::size_t pos = 0;
    while (left > 0 && pos < size) {
        if (u[pos] < 0x80) {
            // Every byte of an ASCII run is a whole character.
            const std::size_t run = AsciiRunLength(u + pos, std::min(size - pos, left));
            pos += run;
            left -= run;
            continue;
        }
        pos += static_cast<std::size_t>(ZebUTF8LeadLength(u[pos]));
        --left;
    }
    return static_cast<int>(std::min(pos, size));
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
