#include "core/ZebReadFile.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "core/ZebLog.h"
#include "core/ZebUtf16Bytes.h"

namespace {

std::atomic<int> g_mainFileEncoding{-1};

// UTF-16 text after a byte-order mark: (length - 2) / 2 units from byte 2, an odd last byte
// dropped; nothing when the units are not well-formed UTF-16.
std::optional<QZString> DecodeUtf16(const unsigned char* data, int length, bool bigEndian) {
    return ZebUtf16BytesToString(data + 2, static_cast<std::size_t>((length - 2) / 2), bigEndian, false);
}

void DropLeadingByteOrderMark(QZString& text) {
    if (!text.IsEmpty() && text.GetAt(0) == 0xFEFF) {
        text.Delete(0, 1);
    }
}

// UTF-8 bytes taken as they are; nothing when they are not UTF-8.
std::optional<QZString> TakeUtf8(std::string_view bytes) {
    try {
        QZString text(bytes);
        DropLeadingByteOrderMark(text);
        return text;
    } catch (const QZString::InvalidEncoding&) {
        return std::nullopt;
    }
}

// True when UTF-8 whose structure QZString has accepted holds a form that QZString lets through
// but a converter replaces: an overlong form, an encoded surrogate or a value above U+10FFFF. Only
// a few lead bytes can start one, so runs without lead bytes of 0xC0 and up are skipped eight
// bytes at a time.
bool HasLaxOnlyForms(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const auto laxOnly = [p, n](std::size_t i) {
        const unsigned char lead = p[i];
        const unsigned char next = i + 1 < n ? p[i + 1] : 0x80;
        return lead == 0xC0 || lead == 0xC1 || lead >= 0xF5 || (lead == 0xE0 && next < 0xA0) ||
               (lead == 0xED && next >= 0xA0) || (lead == 0xF0 && next < 0x90) ||
               (lead == 0xF4 && next >= 0x90);
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // One bit per byte of 0xC0 and up (bit 7 of the byte and, shifted up, its bit 6).
        for (std::uint64_t leads = word & (word << 1) & 0x8080808080808080ULL; leads != 0;
             leads &= leads - 1) {
            if (laxOnly(i + static_cast<std::size_t>(std::countr_zero(leads)) / 8)) {
                return true;
            }
        }
    }
    for (; i < n; ++i) {
        if (p[i] >= 0xC0 && laxOnly(i)) {
            return true;
        }
    }
    return false;
}

// The bytes converted from a code page; nothing when the conversion yields no characters.
std::optional<QZString> Convert(int codePage, std::string_view bytes) {
    // Well-formed UTF-8 converts to itself: take it as it is rather than through a converter.
    if (codePage == kZebCodePageUtf8) {
        std::optional<QZString> text = TakeUtf8(bytes);
        if (text && !HasLaxOnlyForms(bytes)) {
            return text;
        }
    }
    std::string utf8;
    if (!ZebCodePageToUtf8(codePage, bytes, utf8)) {
        return std::nullopt;
    }
    if (std::optional<QZString> text = TakeUtf8(utf8)) {
        return text;
    }
    ZebLogError("ZebReadFile: File said it was UTF-8 but encoding failed");
    return std::nullopt;
}

QZString LastResort(std::string_view bytes) {
    std::string utf8;
    for (int codePage : {kZebCodePageMac, kZebCodePageThreadAnsi}) {
        if (ZebCodePageToUtf8(codePage, bytes, utf8)) {
            try {
                return QZString(std::string_view(utf8));
            } catch (const QZString::InvalidEncoding&) {}
        }
    }
    return QZString();
}

QZString Decode(const QZBuffer& buffer, int preferredCodePage) {
    const unsigned char* data = buffer.GetData();
    const int length = buffer.GetLength();
    if (length == 0 || data == nullptr) {
        return QZString();
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));

    if (length >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        if (std::optional<QZString> text = DecodeUtf16(data, length, data[0] == 0xFE)) {
            return std::move(*text);
        }
    }

    const int declared = ZebDetectCharset(bytes);
    if (declared == kZebCodePageUtf8) {
        // A declared UTF-8 must hold: anything else is read by the last resort, not converted lossily.
        if (std::optional<QZString> text = TakeUtf8(bytes)) {
            return std::move(*text);
        }
        return LastResort(bytes);
    }
    if (declared != -1) {
        if (std::optional<QZString> text = Convert(declared, bytes)) {
            return std::move(*text);
        }
    }
    if (preferredCodePage != -1) {
        if (std::optional<QZString> text = Convert(preferredCodePage, bytes)) {
            return std::move(*text);
        }
    }
    if (std::optional<QZString> text = Convert(kZebCodePageUtf8, bytes)) {
        return std::move(*text);
    }
    // Only bytes that no step above decoded get here: a file that decoded to nothing (a lone
    // byte-order mark) stays empty rather than being read again as Mac Roman.
    return LastResort(bytes);
}

bool ReadWholeFile(const QZString& path, QZBuffer& buffer) {
    try {
        return buffer.ReadFile(path);
    } catch (...) {
        buffer.Clear();
        return false;
    }
}

}  // namespace

QZString ZebReadFile(const QZBuffer& bytes, const int& preferredCodePage) {
    try {
        return Decode(bytes, preferredCodePage);
    } catch (...) {
        // Only allocation can fail here; an undecodable input gives an empty text.
        return QZString();
    }
}

QZString ZebReadTextFile(const QZString& path, const int& preferredCodePage) {
    if (!ZebIsPathClean(path)) {
        return QZString();
    }
    QZBuffer buffer;
    ReadWholeFile(path, buffer);
    return ZebReadFile(buffer, preferredCodePage);
}

bool ZebReadFileToString(const QZString& path, QZString& text) {
    QZBuffer buffer;
    if (!ReadWholeFile(path, buffer)) {
        return false;
    }
    const int noPreference = -1;
    text = ZebReadFile(buffer, noPreference);
    return true;
}

bool ZebIsPathClean(const QZString& path) {
    for (char32_t c : path) {
        if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|') {
            return false;
        }
    }
    return true;
}

bool ZebIsReadableFile(const QZString& path) {
    if (path.IsEmpty() || !ZebIsPathClean(path)) {
        return false;
    }
    QZBuffer buffer;
    return ReadWholeFile(path, buffer);
}

void ZebSetMainFileEncoding(int codePage) { g_mainFileEncoding.store(codePage); }

int ZebGetMainFileEncoding() { return g_mainFileEncoding.load(); }
