#pragma once
// Code pages: stands in for the platform's multibyte conversion (MultiByteToWideChar and
// WideCharToMultiByte without flags). The engine names charsets by Windows code-page numbers; each
// number maps to an ICU converter through our own table. Promises: conversions never throw and never
// fail loudly; an unknown code page or an input that yields no characters gives a null (or false)
// result, and invalid sequences become the converter's substitute character. The "system" code pages
// are fixed here: 2 (the Macintosh code page) is Mac Roman and 3 (the thread's ANSI code page) is
// windows-1252, whatever the locale. Safe on any thread: every call opens its own converter.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Code-page numbers with a meaning of their own.
constexpr int kZebCodePageMac = 2;         // the system's Macintosh code page
constexpr int kZebCodePageThreadAnsi = 3;  // the calling thread's ANSI code page
constexpr int kZebCodePageUtf8 = 65001;

// ICU converter name of a Windows code-page number, or null when the number is not supported.
const char* ZebCodePageIcuName(int codePage) noexcept;

// Converts bytes of a code page to UTF-8 into out (replacing its content). False, with out empty,
// when the code page is not supported or the conversion yields no characters.
bool ZebCodePageToUtf8(int codePage, std::string_view bytes, std::string& out) noexcept;

// Single-byte code pages, where every byte stands for one character on its own, also convert in
// one pass straight into memory the caller provides (the caller's own block, so the text need not
// be copied afterwards). ZebSingleByteUtf8Size tells whether the code page is one of them and, if
// so, how much room its UTF-8 takes: at most `bound` bytes, and `unchanged` when that UTF-8 is the
// bytes themselves (ASCII in a code page that keeps ASCII as it is), so nothing needs converting.
struct ZebSingleByteUtf8Room {
    std::size_t bound = 0;
    bool unchanged = false;
};
bool ZebSingleByteUtf8Size(int codePage, std::string_view bytes, ZebSingleByteUtf8Room& room) noexcept;

// The room ZebSingleByteToUtf8 may write beyond the bound (it stores whole table entries).
constexpr std::size_t kZebSingleByteSlack = 4;

// Writes the UTF-8 of the bytes of a single-byte code page to out, which has room for the bound of
// ZebSingleByteUtf8Size plus kZebSingleByteSlack bytes; returns the bytes written (0 when the code
// page is not single-byte). The text holds one character per byte, exactly as ZebCodePageToUtf8
// gives it.
std::size_t ZebSingleByteToUtf8(int codePage, std::string_view bytes, char* out) noexcept;

// The same conversion as newly allocated NUL-terminated UTF-8 text; null when it yields no characters.
// The byte count without the terminator goes to outLength when given (the text may hold NUL bytes).
std::unique_ptr<char[]> ZebCodePageToUtf8(int codePage, const char* bytes, int length,
                                          int* outLength = nullptr) noexcept;

// UTF-16 units to newly allocated, NUL-terminated UTF-8 (unpaired surrogates become U+FFFD); null
// when the conversion yields nothing. The byte count goes to outLength when given.
std::unique_ptr<char[]> ZebUtf16ToUtf8(const char16_t* units, int count, int* outLength = nullptr) noexcept;

// True when the bytes are well-formed UTF-8 in the strict sense (no overlong forms, no encoded
// surrogates, nothing above U+10FFFF), i.e. when converting them from UTF-8 changes nothing.
bool ZebIsStrictUtf8(std::string_view bytes) noexcept;
