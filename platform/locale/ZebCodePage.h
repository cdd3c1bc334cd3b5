#pragma once
// Stands in for the system's code-page conversion (MultiByteToWideChar): converts multibyte text
// of a Windows code page number to UTF-16 through ICU. Characters the code page cannot map become
// substitution characters, as on Windows; only an unknown code page fails. Never throws.
// Thread: any; no shared state.
#include <string>

// Code pages 0 (the ANSI page) and 1 (the OEM page) stand for 1252 and 437, those of English
// (United States).
bool ZebCodePageToUTF16(const char* text, int n, unsigned int codePage, std::u16string& out) noexcept;

// The ICU converter name for a code page number, or "" when there is none.
std::string ZebCodePageConverterName(unsigned int codePage);
