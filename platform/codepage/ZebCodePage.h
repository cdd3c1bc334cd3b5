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
