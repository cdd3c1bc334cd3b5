#pragma once
// QZString: the engine's one text type. Stores UTF-8 (with one NUL after the bytes), counts
// characters as Unicode code points, and builds a UTF-16 copy only when asked for one. A plain
// value: copies are deep and never share or copy the UTF-16 cache. Not synchronised; a string
// belongs to one thread at a time (c_wstr writes the cache, so even reading through it is a change).
#include <cstdarg>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/QZBuffer.h"

// The wide string of the platform edges: UTF-16 code units.
using CStringW = std::u16string;

#if defined(__GNUC__)
#define QZ_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QZ_PRINTF_FORMAT(fmt, args)
#endif

class QZString {
public:
    // Text that is not well-formed in its encoding.
    struct InvalidEncoding {};
    // A character index outside the string.
    struct OutOfRange {};

    class const_iterator {
    public:
        // Dereferencing at the end (or past the count).
        struct OutOfBounds {};

        using iterator_category = std::forward_iterator_tag;
        using value_type = char32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = char32_t;

        const_iterator() noexcept = default;
        const_iterator(const QZString* string, const char* position, int index) noexcept
            : m_string(string), m_position(position), m_index(index) {}

        // The code point at the iterator; throws OutOfBounds at the end.
        char32_t operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int);
        // Advances n characters (n >= 0); the position becomes null when the index reaches the count.
        const_iterator operator+(int n) const;
        const_iterator& operator+=(int n);

        bool operator==(const const_iterator& other) const noexcept { return m_index == other.m_index; }
        bool operator<(const const_iterator& other) const noexcept { return m_index < other.m_index; }
        bool operator>=(const const_iterator& other) const noexcept { return m_index >= other.m_index; }

        int GetIndex() const noexcept { return m_index; }
        // The first byte of the current character, or null at the end.
        const char* GetPosition() const noexcept { return m_position; }

    private:
        const QZString* m_string = nullptr;
        const char* m_position = nullptr;
        int m_index = 0;
    };
    using iterator = const_iterator;

    QZString() noexcept = default;
    QZString(const QZString& other);
    QZString(QZString&& other) noexcept;
    // NUL-terminated UTF-8, validated (throws InvalidEncoding, leaving nothing); null gives "".
    QZString(const char* utf8);
    // n bytes of UTF-8 (n -1: up to the NUL), validated; null or n 0 gives "".
    QZString(const char* utf8, int n);
    // n UTF-16 units (n -1: up to the NUL), converted; throws InvalidEncoding on bad surrogates.
    QZString(const char16_t* utf16, int n = -1);
    QZString(const CStringW& wide);
    // UTF-8 bytes of a standard string, validated.
    explicit QZString(std::string_view utf8);
    ~QZString() = default;

    QZString& operator=(const QZString& other);
    QZString& operator=(QZString&& other) noexcept;
    QZString& operator=(const char* utf8);
    QZString& operator=(const CStringW& wide);
    // A string of exactly one character (surrogates, U+FFFE, U+FFFF and values above U+10FFFF
    // become U+FFFD).
    QZString& operator=(char32_t codePoint);

    void Assign(const char* utf8, int n);
    void Assign(const char16_t* utf16, int n = -1);

    // Makes the bytes of the buffer (its whole length) the text without copying them: the block is
    // taken over when it has room for the NUL after them and not much more, and the bytes are
    // copied into a block of their size otherwise. The caller has checked that they are UTF-8 (as
    // ZebValidateUTF8 checks) holding charCount characters; debug builds check again. The buffer
    // is left empty.
    static QZString AdoptValidatedUTF8(QZBuffer&& utf8, int charCount);
    // Validates the bytes of the buffer, counting their characters in the same pass, and makes them
    // the text as AdoptValidatedUTF8 does. Throws InvalidEncoding, leaving the buffer as it was,
    // when they are not UTF-8.
    static QZString FromUTF8(QZBuffer&& utf8);

    // NUL-terminated text of a Windows code page (1252, 437, 932, ...) converted to UTF-8; a failed
    // conversion gives an empty string.
    static QZString FromCodePage(const char* text, unsigned int codePage);
    // printf-style formatting of a UTF-8 format in the C numeric locale; the result is validated.
    // A null or empty format gives an empty string.
    static QZString Format(const char* format, ...) QZ_PRINTF_FORMAT(1, 2);
    static QZString FormatV(const char* format, va_list args) QZ_PRINTF_FORMAT(1, 0);

    // Characters (code points).
    int GetLength() const noexcept { return m_count; }
    // UTF-8 bytes without the NUL.
    int GetByteLength() const noexcept { return m_utf8.GetLength() > 0 ? m_utf8.GetLength() - 1 : 0; }
    bool IsEmpty() const noexcept { return m_count == 0; }
    // Frees both buffers.
    void Empty() noexcept;

    // The UTF-8 bytes, NUL-terminated; "" when empty.
    const char* c_str() const noexcept;
    // The NUL-terminated UTF-16 form, built once between changes; "" when it cannot be converted.
    const char16_t* c_wstr() const;
    // Fills buffer with the UTF-16 form without terminator; returns its data, or null (buffer
    // emptied) when the text cannot be converted or is empty.
    const char16_t* ToUTF16(QZBuffer& buffer) const;
    CStringW ToCStringW() const;
    std::string ToStdString() const { return std::string(c_str(), static_cast<size_t>(GetByteLength())); }
    std::string_view ToStringView() const noexcept {
        return std::string_view(c_str(), static_cast<size_t>(GetByteLength()));
    }

    QZString& operator+=(const QZString& other);
    QZString& operator+=(char32_t codePoint) {
        // Appending ASCII into spare room is the hot path of text built character by character.
        const int used = m_utf8.GetLength();
        if (codePoint < 0x80 && used > 0 && used < m_utf8.GetCapacity()) {
            unsigned char* data = m_utf8.SetLength(used + 1);
            data[used - 1] = static_cast<unsigned char>(codePoint);
            data[used] = 0;
            ++m_count;
            Changed();
            return *this;
        }
        return AppendCodePoint(codePoint);
    }

    // Code point of character i; throws OutOfRange when i is not in [0, count).
    char32_t GetAt(int i) const;
    // First occurrence at or after start; -1 when none or start is not in [0, count).
    int Find(char32_t codePoint, int start = 0) const;
    // Last occurrence at or before start (-1: from the last character); -1 when none or start is
    // beyond the last character.
    int ReverseFind(char32_t codePoint, int start = -1) const;
    // First byte-for-byte occurrence of s at or after start; -1 when none, s empty or start out of range.
    int Find(const QZString& s, int start = 0) const;
    bool Contains(const char* utf8) const;

    void Replace(char32_t from, char32_t to);
    // Every occurrence of from, left to right; inserted text is never searched again.
    void Replace(const QZString& from, const QZString& to);
    // ASCII letters to lower case.
    QZString& MakeLower();
    // Remove leading / trailing ASCII control characters and spaces (0x00-0x20, 0x7F).
    QZString& TrimLeft();
    QZString& TrimRight();
    // Removes up to n characters from i; i outside [0, count) or n <= 0 does nothing.
    void Delete(int i, int n);
    // n characters from i (n -1 or past the end: to the end); empty for i out of range or n <= 0.
    QZString Mid(int i, int n = -1) const;
    // Pieces between occurrences of the code point, empty pieces included; "" gives no pieces.
    std::vector<QZString> Split(char32_t separator) const;

    // Every byte other than an ASCII letter or digit becomes "%XX".
    void URLEncode();
    // "%XX" becomes the byte; throws InvalidEncoding (string unchanged) when a "%" lacks two
    // characters after it, and InvalidEncoding (string emptied) when the result is not UTF-8.
    void URLDecode();
    // The first integer in the text ("  -12px" is -12); 0 when there is none. Wraps on overflow.
    int ToInt() const;

    // -1, 0 or 1 in the locale-aware order (English, United States) that ignores character width;
    // flags 1 also ignores case. Never throws; a strict weak order.
    int Compare(const QZString& other, int flags = 0) const;
    int Compare(const char* utf8, int flags = 0) const;
    bool operator==(const QZString& other) const { return Compare(other, 0) == 0; }
    bool operator==(const char* utf8) const { return Compare(utf8, 0) == 0; }
    bool operator<(const QZString& other) const { return Compare(other, 0) < 0; }

    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

private:
    // Sets the text from UTF-8 bytes already known to hold `count` characters.
    void SetValidated(const char* bytes, int byteLength, int count);
    // Validates and stores n UTF-8 bytes; on failure empties the string and throws.
    void AssignUTF8(const char* bytes, int n);
    void AppendBytes(const char* bytes, int byteLength, int count);
    QZString& AppendCodePoint(char32_t codePoint);
    // Byte offset of character i (i in [0, count]).
    int ByteOffsetOf(int i) const noexcept;
    int CharIndexOfByte(int byteOffset) const noexcept;
    void Changed() noexcept { m_utf16.Clear(); }

    QZBuffer m_utf8;
    int m_count = 0;
    mutable QZBuffer m_utf16;
};

QZString operator+(const QZString& a, const QZString& b);
