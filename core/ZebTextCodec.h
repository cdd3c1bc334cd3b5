#pragma once
// The UTF-8 / UTF-16 codec functions under QZString, the XML parser and file reading: the one place
// that encodes and decodes UTF-8. The throwing functions throw QZString::InvalidEncoding.
#include "core/QZBuffer.h"

// Bytes of the character whose lead byte b belongs to structurally valid UTF-8.
inline int ZebUTF8LeadLength(unsigned char b) noexcept {
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// Decodes the character at p of structurally valid UTF-8 (as every QZString holds), moving p past it
// but never beyond end. Overlong forms decode to their value. Inline: the parser and the string
// walk characters with it.
inline char32_t ZebDecodeValidUTF8(const char*& p, const char* end) noexcept {
    const auto lead = static_cast<unsigned char>(*p++);
    const int length = ZebUTF8LeadLength(lead);
    char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
    for (int more = length - 1; more > 0 && p < end; --more) {
        value = (value << 6) | (static_cast<unsigned char>(*p++) & 0x3Fu);
    }
    return value;
}

// Encodes one code point as 1 to 4 bytes into out (room for 4) and returns the byte count.
// Surrogates, U+FFFE, U+FFFF and values above U+10FFFF are encoded as U+FFFD; 0 is one zero byte.
int ZebEncodeUTF8(char32_t codePoint, char* out) noexcept;

// Decodes the code point whose lead byte is at p, with `available` bytes readable from p, and
// stores its byte length. A lead byte 0x80-0xBF, or a sequence cut short by the end of the
// available bytes, throws; a lead byte 0xF8-0xFF gives U+FFFD (length 1). Continuation bytes give
// their low six bits without further checks.
char32_t ZebDecodeUTF8(const char* p, int available, int* byteLength);

// Converts n UTF-16 units to UTF-8 bytes in out (no terminator), stores the character count and
// returns the byte count. An unpaired high surrogate followed by a unit, or a low surrogate followed
// by a unit, throws; a surrogate as the very last unit and U+FFFE / U+FFFF become U+FFFD.
int ZebUTF16ToUTF8(const char16_t* units, int n, QZBuffer& out, int* charCount);

// Converts `charCount` characters held in `byteLength` UTF-8 bytes to UTF-16 units in out (no
// terminator) and returns the unit count. A value above U+10FFFF throws.
int ZebUTF8ToUTF16(const char* utf8, int byteLength, int charCount, QZBuffer& out);

// Checks the structure of n UTF-8 bytes and stores the character count. Lead bytes 0x80-0xBF and
// 0xF8-0xFF fail, as does a lead byte without its continuation bytes. Overlong forms, encoded
// surrogates and values above U+10FFFF pass.
bool ZebValidateUTF8(const char* p, int n, int* charCount) noexcept;
// The same check, which in the same pass also tells whether the UTF-8 is strict: free of the forms
// it lets pass (strict is false for them, and for bytes that fail).
bool ZebValidateUTF8(const char* p, int n, int* charCount, bool* strict) noexcept;

// Characters in n bytes of structurally valid UTF-8 (bytes that are not continuation bytes).
int ZebCountUTF8Characters(const char* p, int n) noexcept;

// Byte offset of character `index` in n bytes of structurally valid UTF-8; n when the text holds
// fewer characters, 0 for index <= 0.
int ZebUTF8OffsetOfCharacter(const char* p, int n, int index) noexcept;

// Units before the terminator of a NUL-terminated UTF-16 text (0 for null).
int ZebWideLength(const char16_t* text) noexcept;
