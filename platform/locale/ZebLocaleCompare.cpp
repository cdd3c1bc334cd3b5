/*
 * Orders UTF-8 texts with two ICU collators that are opened on first use and shared by the
 * process. A text is decoded leniently to UTF-16, its wide and narrow forms are replaced, and the
 * result is either collated against another or turned into a sort key. Comparing and key making
 * must keep using the same folding and the same collators, or their orders drift apart. Two ASCII
 * texts are compared without the decoding step. If the collators could not be set up, both
 * functions work on the plain bytes.
 */
#include "platform/locale/ZebLocaleCompare.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <memory>
#include <string>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct CollatorCloser {
    void operator()(UCollator* c) const noexcept { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

CollatorPtr OpenCollator(UColAttributeValue strength) noexcept {
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr collator(ucol_open("en_US", &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // With normalization on, canonically equivalent texts match even when their combining marks
    // are stored in a different order.
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, strength, &status);
    // One check covers both calls above, since ICU setters do nothing once the status holds a
    // failure.
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return collator;
}

// Both collators, opened once for the process. When either cannot be opened, every comparison
// in the process uses the byte order instead, so the order stays one and the same.
struct Collators {
    CollatorPtr tertiary = OpenCollator(UCOL_TERTIARY);
    CollatorPtr secondary = OpenCollator(UCOL_SECONDARY);
    const UNormalizer2* nfkd = nullptr;
    bool usable = false;

    // The member initializers have already opened both collators when this body runs, so usable
    // can sum up all three objects.
    Collators() noexcept {
        UErrorCode status = U_ZERO_ERROR;
        nfkd = unorm2_getNFKDInstance(&status);
        usable = tertiary && secondary && nfkd != nullptr && U_SUCCESS(status);
    }
};

const Collators& GetCollators() noexcept {
    // The language makes this initialization happen once, even when several threads get here
    // together.
    static const Collators collators;
    return collators;
}

// Compares bytes as unsigned values, as std::string's compare does, so it matches the fallback
// sort keys, which are the texts themselves.
int ByteOrder(std::string_view a, std::string_view b) noexcept {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsAscii(std::string_view s) noexcept {
    for (unsigned char c : s) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// Decodes as the engine's text type does (overlong forms keep their value); what cannot be a
// character becomes U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& pos) noexcept {
    // The caller must ensure pos < s.size(). Each path moves pos forward by at least one, so loops
    // over the text end.
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // Length 0 marks a byte that cannot start a sequence: a stray continuation byte (0x80 to 0xBF)
    // or 0xF8 and above.
    int length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || static_cast<size_t>(length) > s.size() - pos) {
        ++pos;
        return kReplacement;
    }
    // The mask keeps the payload bits of the lead byte: for length 3, 0x7F >> 3 is 0x0F, so E2
    // gives 2.
    char32_t value = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so what follows is decoded afresh: C3 41 gives U+FFFD
            // and then the letter A.
            ++pos;
            return kReplacement;
        }
        value = (value << 6) | (b & 0x3F);
    }
    // Here the whole sequence is consumed before the value is judged: ED A0 80, an encoded
    // surrogate, becomes one U+FFFD, not three.
    pos += static_cast<size_t>(length);
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        return kReplacement;
    }
    return value;
}

void AppendUnit(std::u16string& out, char32_t c) {
    // Values above U+FFFF need a surrogate pair: U+1F600 becomes D83D DE00.
    if (c > 0xFFFF) {
        out.push_back(static_cast<char16_t>(U16_LEAD(c)));
        out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// UTF-16 of s with full-width and half-width forms replaced by their plain forms.
void ToFoldedUTF16(std::string_view s, const UNormalizer2* nfkd, std::u16string& out) {
    out.clear();
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        const char32_t c = NextCodePoint(s, pos);
        // Wide and narrow compatibility forms start at U+3000, so lower characters skip the
        // property lookup.
        if (c >= 0x3000) {
            const auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_DECOMPOSITION_TYPE);
            // Only width variants are replaced: U+FF21 becomes a plain A, while other
            // compatibility characters, such as the ligature U+FB01, are left to the collator.
            if (type == U_DT_WIDE || type == U_DT_NARROW) {
                UChar decomposition[8];
                UErrorCode status = U_ZERO_ERROR;
                const int32_t n =
                    unorm2_getDecomposition(nfkd, static_cast<UChar32>(c), decomposition, 8, &status);
                // If the decomposition fails or does not fit, the character is appended unchanged
                // below.
                if (U_SUCCESS(status) && n > 0) {
                    out.append(decomposition, static_cast<size_t>(n));
                    continue;
                }
            }
        }
        AppendUnit(out, c);
    }
}

int FromCollationResult(UCollationResult r) noexcept {
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

}  // namespace

int ZebLocaleCompare(std::string_view a, std::string_view b, bool ignoreCase) noexcept {
    // Identical bytes are equal at either strength, so the collators are not needed.
    if (a == b) {
        return 0;
    }
    const Collators& collators = GetCollators();
    if (!collators.usable) {
        return ByteOrder(a, b);
    }
    const UCollator* collator = ignoreCase ? collators.secondary.get() : collators.tertiary.get();
    try {
        if (IsAscii(a) && IsAscii(b)) {
            // Nothing to fold or replace: the collator reads the bytes as they are.
            UErrorCode status = U_ZERO_ERROR;
            const UCollationResult r = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()),
                                                        b.data(), static_cast<int32_t>(b.size()), &status);
            // If ICU reports an error, control falls through to the UTF-16 path.
            if (U_SUCCESS(status)) {
                return FromCollationResult(r);
            }
        }
        // Kept per thread, so the buffers retain their capacity between calls and no two threads
        // share them.
        thread_local std::u16string left;
        thread_local std::u16string right;
        ToFoldedUTF16(a, collators.nfkd, left);
        ToFoldedUTF16(b, collators.nfkd, right);
        return FromCollationResult(ucol_strcoll(collator, left.data(), static_cast<int32_t>(left.size()),
                                                right.data(), static_cast<int32_t>(right.size())));
    } catch (...) {
        // Growing the buffers can throw, and this function is noexcept, so the byte order answers
        // instead.
        return ByteOrder(a, b);
    }
}

std::string ZebLocaleSortKey(std::string_view text, bool ignoreCase) {
    const Collators& collators = GetCollators();
    if (!collators.usable) {
        // The text itself is the key here, which agrees with ByteOrder in the comparison.
        return std::string(text);
    }
    const UCollator* collator = ignoreCase ? collators.secondary.get() : collators.tertiary.get();
    // The same folded form the comparison collates (for ASCII the bytes themselves).
    thread_local std::u16string folded;
    ToFoldedUTF16(text, collators.nfkd, folded);
    const auto length = static_cast<int32_t>(folded.size());
    // A first guess at the size: 10 units get 46 bytes. If that is too small, ICU reports the size
    // needed and the loop runs again with exactly that much.
    std::string key(folded.size() * 3 + 16, '\0');
    for (;;) {
        const int32_t needed =
            ucol_getSortKey(collator, folded.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                            static_cast<int32_t>(key.size()));
        // ICU returns 0 when it cannot build a key.
        if (needed <= 0) {
            return std::string(text);
        }
        if (static_cast<size_t>(needed) <= key.size()) {
            // The reported size counts the terminating zero: needed = 12 leaves a key of 11 bytes.
            key.resize(static_cast<size_t>(needed) - 1);  // without the terminating zero
            return key;
        }
        key.assign(static_cast<size_t>(needed), '\0');
    }
}
