#include "core/ZebReadFile.h"

#include <atomic>
#include <climits>
#include <new>
#include <optional>
#include <string>

#include "core/ZebLog.h"
#include "core/ZebTextCodec.h"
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

// The bytes being decoded, and the buffer that holds them when the caller gave it up: then a step
// that keeps the bytes as they are makes that block the text's instead of copying it.
struct Input {
    std::string_view bytes;
    QZBuffer* given = nullptr;
};

// The text of bytes already checked to be UTF-8 holding `count` characters, a leading U+FEFF
// dropped.
QZString KeepAsText(Input& input, int count) {
    QZBuffer block;
    if (input.given != nullptr) {
        block = std::move(*input.given);
        input.given = nullptr;
        input.bytes = std::string_view();
    } else {
        block.Reserve(static_cast<int>(input.bytes.size()) + 1);
        block.Assign(input.bytes.data(), static_cast<int>(input.bytes.size()));
    }
    QZString text = QZString::AdoptValidatedUTF8(std::move(block), count);
    DropLeadingByteOrderMark(text);
    return text;
}

// UTF-8 bytes taken as they are; nothing when they are not UTF-8.
std::optional<QZString> TakeUtf8(Input& input) {
    if (input.bytes.size() > static_cast<std::size_t>(INT_MAX - 1)) {
        throw std::bad_alloc();  // longer than a text can be
    }
    int count = 0;
    if (!ZebValidateUTF8(input.bytes.data(), static_cast<int>(input.bytes.size()), &count)) {
        return std::nullopt;
    }
    return KeepAsText(input, count);
}

// The UTF-8 of a conversion: nothing when it is not UTF-8 after all.
std::optional<QZString> TakeConverted(const std::string& utf8) {
    Input converted{utf8};
    return TakeUtf8(converted);
}

// A single-byte code page's text, converted in one pass into the block the text keeps; nothing
// when the code page is not single-byte.
std::optional<QZString> ConvertSingleByte(int codePage, Input& input) {
    ZebSingleByteUtf8Room room;
    if (!ZebSingleByteUtf8Size(codePage, input.bytes, room)) {
        return std::nullopt;
    }
    // One character per byte.
    const int count = static_cast<int>(input.bytes.size());
    if (room.unchanged) {
        return KeepAsText(input, count);
    }
    if (room.bound + kZebSingleByteSlack > static_cast<std::size_t>(INT_MAX - 1)) {
        throw std::bad_alloc();
    }
    const int capacity = static_cast<int>(room.bound + kZebSingleByteSlack);
    QZBuffer utf8;
    utf8.Reserve(capacity);
    char* const out = reinterpret_cast<char*>(utf8.SetLength(capacity));
    const std::size_t written = ZebSingleByteToUtf8(codePage, input.bytes, out);
    if (written == 0) {
        return std::nullopt;
    }
    utf8.SetLength(static_cast<int>(written));
    QZString text = QZString::AdoptValidatedUTF8(std::move(utf8), count);
    DropLeadingByteOrderMark(text);
    return text;
}

// The bytes converted from a code page; nothing when the conversion yields no characters.
std::optional<QZString> Convert(int codePage, Input& input) {
    // Well-formed UTF-8 converts to itself: take it as it is rather than through a converter.
    if (codePage == kZebCodePageUtf8) {
        // Forms that the string type accepts but a converter replaces (overlong ones, encoded
        // surrogates, values above U+10FFFF) go through the converter.
        int count = 0;
        bool strict = false;
        if (ZebValidateUTF8(input.bytes.data(), static_cast<int>(input.bytes.size()), &count, &strict) &&
            strict) {
            return KeepAsText(input, count);
        }
    }
    if (std::optional<QZString> text = ConvertSingleByte(codePage, input)) {
        return text;
    }
    std::string utf8;
    if (!ZebCodePageToUtf8(codePage, input.bytes, utf8)) {
        return std::nullopt;
    }
    if (std::optional<QZString> text = TakeConverted(utf8)) {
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

// Decodes the bytes of the buffer; given (the same buffer, or null) lets the text take its block.
QZString Decode(const QZBuffer& buffer, QZBuffer* given, int preferredCodePage) {
    const unsigned char* data = buffer.GetData();
    const int length = buffer.GetLength();
    if (length == 0 || data == nullptr) {
        return QZString();
    }
    Input input{std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)),
                given};

    if (length >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        if (std::optional<QZString> text = DecodeUtf16(data, length, data[0] == 0xFE)) {
            return std::move(*text);
        }
    }

    const int declared = ZebDetectCharset(input.bytes);
    if (declared == kZebCodePageUtf8) {
        // A declared UTF-8 must hold: anything else is read by the last resort, not converted lossily.
        if (std::optional<QZString> text = TakeUtf8(input)) {
            return std::move(*text);
        }
        return LastResort(input.bytes);
    }
    if (declared != -1) {
        if (std::optional<QZString> text = Convert(declared, input)) {
            return std::move(*text);
        }
    }
    if (preferredCodePage != -1) {
        if (std::optional<QZString> text = Convert(preferredCodePage, input)) {
            return std::move(*text);
        }
    }
    if (std::optional<QZString> text = Convert(kZebCodePageUtf8, input)) {
        return std::move(*text);
    }
    // Only bytes that no step above decoded get here: a file that decoded to nothing (a lone
    // byte-order mark) stays empty rather than being read again as Mac Roman.
    return LastResort(input.bytes);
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
        return Decode(bytes, nullptr, preferredCodePage);
    } catch (...) {
        // Only allocation can fail here; an undecodable input gives an empty text.
        return QZString();
    }
}

QZString ZebReadFile(QZBuffer&& bytes, const int& preferredCodePage) {
    QZBuffer buffer(std::move(bytes));
    try {
        return Decode(buffer, &buffer, preferredCodePage);
    } catch (...) {
        return QZString();
    }
}

QZString ZebReadTextFile(const QZString& path, const int& preferredCodePage) {
    if (!ZebIsPathClean(path)) {
        return QZString();
    }
    QZBuffer buffer;
    ReadWholeFile(path, buffer);
    return ZebReadFile(std::move(buffer), preferredCodePage);
}

bool ZebReadFileToString(const QZString& path, QZString& text) {
    QZBuffer buffer;
    if (!ReadWholeFile(path, buffer)) {
        return false;
    }
    const int noPreference = -1;
    text = ZebReadFile(std::move(buffer), noPreference);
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
