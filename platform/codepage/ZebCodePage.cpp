#include "platform/codepage/ZebCodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

namespace {

struct CodePageName {
    int codePage;
    const char* converter;
};

// Windows code-page numbers and the ICU converters that decode them the way the platform did.
// 932 is windows-31j (not plain Shift_JIS), so the NEC and IBM extensions decode as on Windows.
constexpr CodePageName kCodePageNames[] = {
    {0, "windows-1252"},  // the system's ANSI code page (English, United States)
    {1, "ibm-437"},       // the system's OEM code page
    {kZebCodePageMac, "macintosh"},
    {kZebCodePageThreadAnsi, "windows-1252"},
    {37, "ibm-37"},
    {424, "ibm-424"},
    {437, "ibm-437"},
    {500, "ibm-500"},
    {850, "ibm-850"},
    {852, "ibm-852"},
    {855, "ibm-855"},
    {857, "ibm-857"},
    {860, "ibm-860"},
    {861, "ibm-861"},
    {862, "ibm-862"},
    {863, "ibm-863"},
    {864, "ibm-864"},
    {865, "ibm-865"},
    {866, "ibm-866"},
    {869, "ibm-869"},
    {874, "windows-874"},
    {875, "ibm-875"},
    {932, "windows-932"},
    {936, "windows-936"},
    {949, "windows-949"},
    {950, "windows-950"},
    {1026, "ibm-1026"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "windows-1252"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {10000, "macintosh"},
    {20127, "US-ASCII"},
    {20866, "KOI8-R"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28600, "ISO-8859-10"},
    {28603, "ISO-8859-13"},
    {28604, "ISO-8859-14"},
    {28605, "ISO-8859-15"},
    {50220, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},
    {51932, "EUC-JP"},
    {51949, "EUC-KR"},
    {52936, "HZ"},
    {54936, "GB18030"},
    {kZebCodePageUtf8, "UTF-8"},
};

struct ConverterCloser {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenConverter(const char* name) {
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &error));
    if (U_FAILURE(error)) {
        converter.reset();
    }
    return converter;
}

// Converts through ICU's pivot (source -> UTF-16 -> UTF-8 in small chunks); out holds the UTF-8.
bool ConvertToUtf8(const char* converterName, std::string_view bytes, std::string& out) {
    Converter source = OpenConverter(converterName);
    Converter utf8 = OpenConverter("UTF-8");
    if (!source || !utf8) {
        return false;
    }
    out.resize(bytes.size() + bytes.size() / 2 + 16);
    char* target = out.data();
    const char* input = bytes.data();
    const char* inputLimit = bytes.data() + bytes.size();
    UChar pivot[2048];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    bool reset = true;
    for (;;) {
        UErrorCode error = U_ZERO_ERROR;
        ucnv_convertEx(utf8.get(), source.get(), &target, out.data() + out.size(), &input, inputLimit, pivot,
                       &pivotSource, &pivotTarget, pivot + std::size(pivot), reset, true, &error);
        reset = false;
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            const std::size_t used = static_cast<std::size_t>(target - out.data());
            out.resize(out.size() * 2);
            target = out.data() + used;
            continue;
        }
        if (U_FAILURE(error)) {
            return false;
        }
        break;
    }
    out.resize(static_cast<std::size_t>(target - out.data()));
    return true;
}

// Bytes of the UTF-8 sequence that the lead byte b starts.
std::size_t Utf8SequenceLength(unsigned char b) noexcept {
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// A single-byte code page as a table of the UTF-8 of each byte, built once from its converter:
// every byte of such a code page decodes on its own, so the table gives what the converter gives.
// Each entry is one character, so the text has as many characters as the input has bytes.
struct ByteTable {
    char utf8[256][4];
    unsigned char length[256];
    unsigned char maxLength;      // the longest entry
    unsigned char maxHighLength;  // the longest entry of the bytes 0x80-0xFF
    bool asciiAsIs;               // bytes 0x00-0x7F stand for themselves
};

std::unique_ptr<ByteTable> BuildByteTable(const char* converterName) {
    Converter probe = OpenConverter(converterName);
    if (!probe || ucnv_getType(probe.get()) != UCNV_SBCS) {
        return nullptr;
    }
    auto table = std::make_unique<ByteTable>();
    table->asciiAsIs = true;
    table->maxLength = 1;
    table->maxHighLength = 1;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        std::string utf8;
        if (!ConvertToUtf8(converterName, std::string_view(&byte, 1), utf8) || utf8.empty() ||
            utf8.size() > 4) {
            return nullptr;
        }
        if (Utf8SequenceLength(static_cast<unsigned char>(utf8[0])) != utf8.size()) {
            return nullptr;  // not one character: the converter itself decodes this code page
        }
        std::memcpy(table->utf8[b], utf8.data(), utf8.size());
        table->length[b] = static_cast<unsigned char>(utf8.size());
        table->maxLength = std::max(table->maxLength, table->length[b]);
        if (b >= 0x80) {
            table->maxHighLength = std::max(table->maxHighLength, table->length[b]);
        }
        if (b < 0x80 && (utf8.size() != 1 || utf8[0] != byte)) {
            table->asciiAsIs = false;
        }
    }
    return table;
}

// The table of a single-byte code page, or null for any other kind of code page. Built on first
// use; safe from any thread.
const ByteTable* ByteTableFor(int codePage, const char* converterName) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<ByteTable>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto [slot, inserted] = tables.try_emplace(codePage);
    if (inserted) {
        slot->second = BuildByteTable(converterName);
    }
    return slot->second.get();
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Bytes of 0x80 and up among the n bytes at p.
std::size_t CountHighBytes(const unsigned char* p, std::size_t n) {
    std::size_t high = 0;
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // One in each lane that holds a byte of 0x80 and up, the lanes added by a multiply.
        high += static_cast<std::size_t>((((word & kHighBits) >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; i < n; ++i) {
        high += p[i] >> 7;
    }
    return high;
}

// The most UTF-8 bytes the table gives for the bytes (without the writer's slack).
std::size_t TableBound(const ByteTable& table, std::string_view bytes, std::size_t& highBytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    highBytes = table.asciiAsIs ? CountHighBytes(in, bytes.size()) : bytes.size();
    return table.asciiAsIs ? bytes.size() + highBytes * (table.maxHighLength - 1u)
                           : bytes.size() * table.maxLength;
}

// Writes the UTF-8 of the bytes to dst (room for the bound plus kZebSingleByteSlack, so that every
// byte may store its whole table entry) in one pass; returns the bytes written.
std::size_t ConvertWithTable(const ByteTable& table, std::string_view bytes, char* const begin) noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    char* dst = begin;
    std::size_t i = 0;
    if (table.asciiAsIs) {
        while (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            const std::uint64_t high = word & kHighBits;
            // The word goes out whole, but only its ASCII bytes before the first other byte
            // count; that byte then stores its entry over what followed it.
            std::memcpy(dst, &word, 8);
            if (high == 0) {
                dst += 8;
                i += 8;
                continue;
            }
            const int bit =
                std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high);
            const std::size_t ascii = static_cast<std::size_t>(bit) / 8;
            dst += ascii;
            i += ascii;
            const unsigned char b = in[i++];
            std::memcpy(dst, table.utf8[b], 4);
            dst += table.length[b];
        }
    }
    for (; i < n; ++i) {
        const unsigned char b = in[i];
        std::memcpy(dst, table.utf8[b], 4);
        dst += table.length[b];
    }
    return static_cast<std::size_t>(dst - begin);
}

void ConvertWithTable(const ByteTable& table, std::string_view bytes, std::string& out) {
    std::size_t highBytes = 0;
    out.resize(TableBound(table, bytes, highBytes) + kZebSingleByteSlack);
    out.resize(ConvertWithTable(table, bytes, out.data()));
}

std::unique_ptr<char[]> CopyToNewText(std::string_view text) {
    std::unique_ptr<char[]> copy(new (std::nothrow) char[text.size() + 1]);
    if (copy) {
        std::memcpy(copy.get(), text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

}  // namespace

const char* ZebCodePageIcuName(int codePage) noexcept {
    for (const CodePageName& entry : kCodePageNames) {
        if (entry.codePage == codePage) {
            return entry.converter;
        }
    }
    return nullptr;
}

bool ZebIsStrictUtf8(std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII go eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL) {
                break;
            }
            p += 8;
        }
        if (p == end) {
            break;
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int trail;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            if (lead == 0xE0) {
                low = 0xA0;  // no overlong three-byte forms
            } else if (lead == 0xED) {
                high = 0x9F;  // no encoded surrogates
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            if (lead == 0xF0) {
                low = 0x90;  // no overlong four-byte forms
            } else if (lead == 0xF4) {
                high = 0x8F;  // nothing above U+10FFFF
            }
        } else {
            return false;
        }
        if (end - p <= trail) {
            return false;
        }
        if (p[1] < low || p[1] > high) {
            return false;
        }
        for (int i = 2; i <= trail; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += trail + 1;
    }
    return true;
}

bool ZebSingleByteUtf8Size(int codePage, std::string_view bytes, ZebSingleByteUtf8Room& room) noexcept {
    room = ZebSingleByteUtf8Room();
    const char* name = ZebCodePageIcuName(codePage);
    if (name == nullptr) {
        return false;
    }
    try {
        const ByteTable* table = ByteTableFor(codePage, name);
        if (table == nullptr) {
            return false;
        }
        std::size_t highBytes = 0;
        room.bound = TableBound(*table, bytes, highBytes);
        room.unchanged = table->asciiAsIs && highBytes == 0;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::size_t ZebSingleByteToUtf8(int codePage, std::string_view bytes, char* out) noexcept {
    const char* name = ZebCodePageIcuName(codePage);
    if (name == nullptr) {
        return 0;
    }
    try {
        const ByteTable* table = ByteTableFor(codePage, name);
        return table != nullptr ? ConvertWithTable(*table, bytes, out) : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool ZebCodePageToUtf8(int codePage, std::string_view bytes, std::string& out) noexcept {
    out.clear();
    const char* name = ZebCodePageIcuName(codePage);
    if (name == nullptr || bytes.empty()) {
        return false;
    }
    try {
        if (codePage == kZebCodePageUtf8 && ZebIsStrictUtf8(bytes)) {
            out.assign(bytes);
            return true;
        }
        if (const ByteTable* table = ByteTableFor(codePage, name)) {
            ConvertWithTable(*table, bytes, out);
            return !out.empty();
        }
        if (!ConvertToUtf8(name, bytes, out) || out.empty()) {
            out.clear();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}

std::unique_ptr<char[]> ZebCodePageToUtf8(int codePage, const char* bytes, int length,
                                          int* outLength) noexcept {
    if (outLength != nullptr) {
        *outLength = 0;
    }
    if (bytes == nullptr || length <= 0) {
        return nullptr;
    }
    std::string text;
    if (!ZebCodePageToUtf8(codePage, std::string_view(bytes, static_cast<std::size_t>(length)), text)) {
        return nullptr;
    }
    std::unique_ptr<char[]> copy = CopyToNewText(text);
    if (copy && outLength != nullptr) {
        *outLength = static_cast<int>(text.size());
    }
    return copy;
}

std::unique_ptr<char[]> ZebUtf16ToUtf8(const char16_t* units, int count, int* outLength) noexcept {
    if (outLength != nullptr) {
        *outLength = 0;
    }
    if (units == nullptr || count <= 0) {
        return nullptr;
    }
    const auto* source = reinterpret_cast<const UChar*>(units);
    UErrorCode error = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8WithSub(nullptr, 0, &needed, source, count, 0xFFFD, nullptr, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR || needed <= 0) {
        return nullptr;
    }
    // Zero-filled, one byte longer than the text: the terminator comes with the allocation.
    std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<std::size_t>(needed) + 1]());
    if (!text) {
        return nullptr;
    }
    error = U_ZERO_ERROR;
    int32_t written = 0;
    u_strToUTF8WithSub(text.get(), needed + 1, &written, source, count, 0xFFFD, nullptr, &error);
    if (U_FAILURE(error) || written <= 0) {
        return nullptr;
    }
    if (outLength != nullptr) {
        *outLength = written;
    }
    return text;
}
