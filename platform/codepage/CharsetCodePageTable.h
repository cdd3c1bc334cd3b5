#pragma once
// The charset names a text may declare (in an XML declaration or an HTML meta tag) and the code
// pages they decode through. Read-only, built before the program runs; safe from any thread.
#include <array>
#include <cstddef>
#include <string_view>

struct CharsetCodePage {
    const char* name;  // ASCII, upper case
    int codePage;      // a number ZebCodePageIcuName knows
};

constexpr std::size_t kCharsetCodePageCount = 124;

extern const std::array<CharsetCodePage, kCharsetCodePageCount> CharsetCodePageTable;

// The code page of a declared charset name, compared with the whole name ignoring ASCII letter
// case; -1 when the table lacks it.
int ZebCharsetToCodePage(std::string_view name) noexcept;
