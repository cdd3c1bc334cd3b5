/*
 * Holds text as UTF-8 with a closing NUL, next to a count of its characters, and makes a UTF-16
 * copy only when asked. Text from outside is validated or converted first and then stored by
 * SetValidated, which takes the bytes and the count on trust. Indexes in the interface count
 * characters, so ByteOffsetOf and CharIndexOfByte translate between them and byte offsets. An edit
 * must keep bytes, NUL and count in agreement, and must not leave an old UTF-16 copy behind,
 * because c_wstr reuses that copy as long as it is not empty.
 */
#include "core/QZString.h"

#include <cassert>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/ZebScopedNumericLocale.h"
#include "core/ZebTextCodec.h"
#include "platform/codepage/ZebCodePage.h"
#include "platform/locale/ZebLocaleCompare.h"

namespace {

// Runtime library whitespace and controls below 0x80: not graphic and not a letter.
inline bool IsTrimmable(unsigned char b) noexcept { return b <= 0x20 || b == 0x7F; }

// The limit is INT_MAX - 1 because the closing NUL is counted in the buffer's int length too.
int CheckedLength(size_t n) {
    if (n > static_cast<size_t>(INT_MAX) - 1) {
        throw std::bad_alloc();
    }
    return static_cast<int>(n);
}

}  // namespace

// ---- construction and assignment ----

QZString::QZString(const QZString& other) : m_utf8(other.m_utf8), m_count(other.m_count) {}

// The count and the UTF-16 copy describe the bytes that have moved away, so the source drops both.
// The new string does not take the copy over; c_wstr builds one when needed.
QZString::QZString(QZString&& other) noexcept : m_utf8(std::move(other.m_utf8)), m_count(other.m_count) {
    other.m_count = 0;
    other.m_utf16.Clear();
}

QZString::QZString(const char* utf8) {
    if (utf8 != nullptr) {
        AssignUTF8(utf8, CheckedLength(std::strlen(utf8)));
    }
}

QZString::QZString(const char* utf8, int n) { Assign(utf8, n); }

QZString::QZString(const char16_t* utf16, int n) { Assign(utf16, n); }

// With -1 the length is measured up to the terminator, so a zero unit inside the wide text ends
// it.
QZString::QZString(const CStringW& wide) { Assign(wide.c_str(), -1); }

QZString::QZString(std::string_view utf8) { AssignUTF8(utf8.data(), CheckedLength(utf8.size())); }

QZString& QZString::operator=(const QZString& other) {
    if (this != &other) {
        m_utf8 = other.m_utf8;
        m_count = other.m_count;
        Changed();
    }
    return *this;
}

QZString& QZString::operator=(QZString&& other) noexcept {
    if (this != &other) {
        m_utf8 = std::move(other.m_utf8);
        m_count = other.m_count;
        other.m_count = 0;
        other.m_utf16.Clear();
        Changed();
    }
    return *this;
}

QZString& QZString::operator=(const char* utf8) {
    if (utf8 == nullptr) {
        Empty();
    } else {
        AssignUTF8(utf8, CheckedLength(std::strlen(utf8)));
    }
    return *this;
}

QZString& QZString::operator=(const CStringW& wide) {
    Assign(wide.c_str(), -1);
    return *this;
}

QZString& QZString::operator=(char32_t codePoint) {
    char bytes[4];
    const int n = ZebEncodeUTF8(codePoint, bytes);
    SetValidated(bytes, n, 1);
    return *this;
}

// A length of -1 means up to the NUL. Null, 0 and lengths below -1 give an empty string.
void QZString::Assign(const char* utf8, int n) {
    if (utf8 == nullptr || n == 0 || n < -1) {
        Empty();
        return;
    }
    if (n == -1) {
        n = CheckedLength(std::strlen(utf8));
    }
    AssignUTF8(utf8, n);
}

void QZString::Assign(const char16_t* utf16, int n) {
    if (utf16 == nullptr || n == 0 || n < -1) {
        Empty();
        return;
    }
    if (n == -1) {
        n = ZebWideLength(utf16);
    }
    // Convert before touching our buffers: the units may be our own UTF-16 cache.
    QZBuffer converted;
    int count = 0;
    int bytes = 0;
    try {
        bytes = ZebUTF16ToUTF8(utf16, n, converted, &count);
    } catch (const InvalidEncoding&) {
        // Failed input leaves an empty string, not the previous text, just as AssignUTF8 does.
        Empty();
        throw;
    }
    SetValidated(reinterpret_cast<const char*>(converted.GetData()), bytes, count);
}

// Counts the characters while validating, so SetValidated receives a count that matches the bytes.
// Invalid bytes empty the string and throw.
void QZString::AssignUTF8(const char* bytes, int n) {
    int count = 0;
    if (!ZebValidateUTF8(bytes, n, &count)) {
        Empty();
        throw InvalidEncoding{};
    }
    SetValidated(bytes, n, count);
}

// Stores bytes already known to be valid UTF-8, with their character count. Neither is checked
// here, so a wrong count would mislead every index calculation that follows.
void QZString::SetValidated(const char* bytes, int byteLength, int count) {
    Changed();
    if (byteLength <= 0 || bytes == nullptr) {
        Empty();
        return;
    }
    if (byteLength > INT_MAX - 1) {
        throw std::bad_alloc();
    }
    const auto* own = m_utf8.GetData();
    // The source may lie inside this string's own block. Clearing or reserving could then free the
    // bytes before they are copied, so such input takes its own branch.
    const bool aliased = own != nullptr && bytes >= reinterpret_cast<const char*>(own) &&
                         bytes < reinterpret_cast<const char*>(own) + m_utf8.GetCapacity();
    if (aliased) {
        // Part of our own text: Assign moves it within the block, which already has room for the NUL.
        m_utf8.Assign(bytes, byteLength);
        m_utf8.AppendByte(0);
    } else {
        // For 10 bytes the block must hold 11, and one above 2 * 11 + 1024 = 1046 is replaced, so
        // short text does not hold on to a very large block. The 2LL keeps the product from
        // overflowing an int.
        if (m_utf8.GetCapacity() < byteLength + 1 || m_utf8.GetCapacity() > 2LL * (byteLength + 1) + 1024) {
            // Assigned text gets a block of its size; only appending reserves room to grow.
            m_utf8.Clear();
            m_utf8.Reserve(byteLength + 1);
        }
        unsigned char* data = m_utf8.SetLength(byteLength + 1);
        std::memcpy(data, bytes, static_cast<size_t>(byteLength));
        data[byteLength] = 0;
    }
    m_count = count;
}

// Takes over the caller's block without copying when it has room for the NUL and not too much to
// spare; otherwise the bytes are copied into a block of suitable size. The caller vouches for
// validity and count, which only debug builds check.
QZString QZString::AdoptValidatedUTF8(QZBuffer&& utf8, int charCount) {
    QZBuffer block(std::move(utf8));
    QZString result;
    const int byteLength = block.GetLength();
    if (byteLength <= 0) {
        return result;
    }
#ifndef NDEBUG
    int checked = -1;
    assert(ZebValidateUTF8(reinterpret_cast<const char*>(block.GetData()), byteLength, &checked) &&
           checked == charCount);
#endif
    if (byteLength > INT_MAX - 1) {
        throw std::bad_alloc();
    }
    // The same limit on spare room as assigned text has (SetValidated).
    if (block.GetCapacity() <= byteLength || block.GetCapacity() > 2LL * (byteLength + 1) + 1024) {
        result.SetValidated(reinterpret_cast<const char*>(block.GetData()), byteLength, charCount);
        return result;
    }
    // The capacity test above guarantees room for this one extra byte.
    block.SetLength(byteLength + 1)[byteLength] = 0;
    result.m_utf8 = std::move(block);
    result.m_count = charCount;
    return result;
}

// Validation comes before the move, so when this throws the caller's buffer has not been taken.
QZString QZString::FromUTF8(QZBuffer&& utf8) {
    int count = 0;
    if (!ZebValidateUTF8(reinterpret_cast<const char*>(utf8.GetData()), utf8.GetLength(), &count)) {
        throw InvalidEncoding{};
    }
    return AdoptValidatedUTF8(std::move(utf8), count);
}

// Null or empty text, a code page above INT_MAX and a failed conversion all give an empty string.
// The range test must come before the cast to int.
QZString QZString::FromCodePage(const char* text, unsigned int codePage) {
    QZString result;
    if (text == nullptr || *text == '\0' || codePage > static_cast<unsigned int>(INT_MAX)) {
        return result;
    }
    std::string utf8;
    if (!ZebCodePageToUtf8(static_cast<int>(codePage), std::string_view(text), utf8)) {
        return result;
    }
    result.AssignUTF8(utf8.data(), CheckedLength(utf8.size()));
    return result;
}

QZString QZString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // FormatV can throw, for instance when the formatted bytes are not valid UTF-8, and va_end has
    // to run on that path as well.
    try {
        QZString result = FormatV(format, args);
        va_end(args);
        return result;
    } catch (...) {
        va_end(args);
        throw;
    }
}

// Formats in two passes: the first only measures, the second writes into a block of exactly that
// size plus the NUL. A vsnprintf call uses up its argument list, so each pass works on its own
// copy of args.
QZString QZString::FormatV(const char* format, va_list args) {
    QZString result;
    if (format == nullptr || *format == '\0') {
        return result;
    }
    ZebScopedNumericLocale numeric;
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // Covers a formatting error (negative), empty output, and INT_MAX, for which needed + 1 would
    // overflow.
    if (needed <= 0 || needed == INT_MAX) {
        return result;
    }
    QZBuffer block(needed + 1);
    va_list write;
    va_copy(write, args);
    std::vsnprintf(reinterpret_cast<char*>(block.GetData()), static_cast<size_t>(needed) + 1, format, write);
    va_end(write);
    result.AssignUTF8(reinterpret_cast<const char*>(block.GetData()), needed);
    return result;
}

// ---- queries ----

void QZString::Empty() noexcept {
    m_utf8.Clear();
    m_utf16.Clear();
    m_count = 0;
}

// With no bytes stored there may be no block to point to, so a literal is returned and callers get
// terminated text instead of null.
const char* QZString::c_str() const noexcept {
    return m_utf8.GetLength() > 0 ? reinterpret_cast<const char*>(m_utf8.GetData()) : "";
}

// Builds the UTF-16 copy on first use and keeps it for later calls. It writes to the cache
// although it is const, so threads sharing one string need their own locking. The pointer must not
// be used after the text changes.
const char16_t* QZString::c_wstr() const {
    if (m_count == 0) {
        return u"";
    }
    if (m_utf16.GetLength() == 0) {
        if (ToUTF16(m_utf16) == nullptr) {
            return u"";
        }
        // Two zero bytes make one UTF-16 terminator. ToUTF16 leaves this to its caller.
        m_utf16.AppendByte(0);
        m_utf16.AppendByte(0);
    }
    return reinterpret_cast<const char16_t*>(m_utf16.GetData());
}

// Returns null, with the buffer cleared, for empty text and for a failed conversion. Other callers
// must go by the buffer's length in bytes to know where the units end.
const char16_t* QZString::ToUTF16(QZBuffer& buffer) const {
    if (m_count == 0) {
        buffer.Clear();
        return nullptr;
    }
    try {
        ZebUTF8ToUTF16(c_str(), GetByteLength(), m_count, buffer);
    } catch (const InvalidEncoding&) {
        buffer.Clear();
        return nullptr;
    }
    return reinterpret_cast<const char16_t*>(buffer.GetData());
}

CStringW QZString::ToCStringW() const {
    QZBuffer units;
    const char16_t* p = ToUTF16(units);
    if (p == nullptr) {
        return CStringW();
    }
    // The buffer's length is in bytes, two for each unit. Passing it explicitly keeps zero units
    // inside the text.
    return CStringW(p, static_cast<size_t>(units.GetLength() / 2));
}

// Equal byte and character counts prove that all characters are one byte long, so no walk is
// needed. i may equal the count: Delete and Mid ask for the end of the text that way.
int QZString::ByteOffsetOf(int i) const noexcept {
    const int bytes = GetByteLength();
    if (bytes == m_count) {
        return i;  // Only ASCII: one byte per character.
    }
    return ZebUTF8OffsetOfCharacter(c_str(), bytes, i);
}

// The reverse of ByteOffsetOf, for an offset at the start of a character: in "éa" byte 2 is
// character 1.
int QZString::CharIndexOfByte(int byteOffset) const noexcept {
    if (GetByteLength() == m_count) {
        return byteOffset;
    }
    return ZebCountUTF8Characters(c_str(), byteOffset);
}

char32_t QZString::GetAt(int i) const {
    // As unsigned, a negative index becomes a huge number, so one comparison rejects both ends of
    // the range.
    if (m_count == 0 || static_cast<unsigned>(i) >= static_cast<unsigned>(m_count)) {
        throw OutOfRange{};
    }
    const int pos = ByteOffsetOf(i);
    return ZebDecodeUTF8(c_str() + pos, GetByteLength() - pos, nullptr);
}

// The start offset is looked up once; from there index advances by characters and pos by bytes. A
// start outside the text gives -1.
int QZString::Find(char32_t codePoint, int start) const {
    if (static_cast<unsigned>(start) >= static_cast<unsigned>(m_count)) {
        return -1;
    }
    const char* p = c_str();
    const int bytes = GetByteLength();
    int pos = ByteOffsetOf(start);
    for (int index = start; pos < bytes; ++index) {
        int length = 0;
        if (ZebDecodeUTF8(p + pos, bytes - pos, &length) == codePoint) {
            return index;
        }
        pos += length;
    }
    return -1;
}

// Walks forward from the beginning and remembers the last match not beyond start. In "abca",
// looking for "a" from 2 gives 0, and from -1, meaning the last character, gives 3.
int QZString::ReverseFind(char32_t codePoint, int start) const {
    if (start == -1) {
        start = m_count - 1;
    }
    if (start < 0 || start >= m_count) {
        return -1;
    }
    const char* p = c_str();
    const int bytes = GetByteLength();
    int found = -1;
    int pos = 0;
    for (int index = 0; index <= start && pos < bytes; ++index) {
        int length = 0;
        if (ZebDecodeUTF8(p + pos, bytes - pos, &length) == codePoint) {
            found = index;
        }
        pos += length;
    }
    return found;
}

// Searches bytes and converts the hit to a character index: "b" in "éb" is found at byte 2 and
// reported as 1. An empty needle is never found, unlike in std::string_view.
int QZString::Find(const QZString& s, int start) const {
    if (s.IsEmpty() || static_cast<unsigned>(start) >= static_cast<unsigned>(m_count)) {
        return -1;
    }
    const std::string_view haystack = ToStringView();
    const size_t at = haystack.find(s.ToStringView(), static_cast<size_t>(ByteOffsetOf(start)));
    if (at == std::string_view::npos) {
        return -1;
    }
    // A valid needle starts with a lead byte, so a match always starts on a character.
    return CharIndexOfByte(static_cast<int>(at));
}

// Null or empty text gives false. The argument becomes a QZString first, so invalid UTF-8 throws.
bool QZString::Contains(const char* utf8) const { return Find(QZString(utf8), 0) != -1; }

// ---- changes ----

void QZString::AppendBytes(const char* bytes, int byteLength, int count) {
    if (byteLength <= 0) {
        return;
    }
    if (m_utf8.GetLength() == 0) {
        SetValidated(bytes, byteLength, count);
        return;
    }
    const int old = GetByteLength();
    // Written as a subtraction because old + byteLength + 1 could itself overflow.
    if (byteLength > INT_MAX - old - 1) {
        throw std::bad_alloc();
    }
    Changed();
    m_utf8.SetLength(old);  // Drop the NUL; the byte itself stays in the block.
    try {
        m_utf8.Append(bytes, byteLength);  // Safe when the bytes are our own.
        m_utf8.AppendByte(0);
    } catch (...) {
        m_utf8.SetLength(old + 1);
        throw;
    }
    m_count += count;
}

// Length and count are passed by value before anything changes, so a string can be appended to
// itself.
QZString& QZString::operator+=(const QZString& other) {
    AppendBytes(other.c_str(), other.GetByteLength(), other.m_count);
    return *this;
}

QZString& QZString::AppendCodePoint(char32_t codePoint) {
    char bytes[4];
    const int n = ZebEncodeUTF8(codePoint, bytes);
    // This length includes the NUL, so the new character starts at used - 1. For "ab", used is 3;
    // adding the two-byte "é" fills positions 2 and 3, puts the NUL at 4 and makes the length 5.
    const int used = m_utf8.GetLength();
    if (used > 0 && n <= m_utf8.GetCapacity() - used) {
        // Room in the block: write the character over the NUL and end with a new one.
        unsigned char* data = m_utf8.SetLength(used + n);
        std::memcpy(data + used - 1, bytes, static_cast<size_t>(n));
        data[used + n - 1] = 0;
        ++m_count;
        Changed();
        return *this;
    }
    AppendBytes(bytes, n, 1);
    return *this;
}

// One character takes the place of another, so the count stays the same while the byte length may
// change, as when "e" becomes "é".
void QZString::Replace(char32_t from, char32_t to) {
    if (m_count == 0) {
        return;
    }
    char replacement[4];
    const int replacementLength = ZebEncodeUTF8(to, replacement);
    const char* p = c_str();
    const int bytes = GetByteLength();
    QZBuffer out;
    out.Reserve(bytes);
    bool changed = false;
    for (int pos = 0; pos < bytes;) {
        int length = 0;
        const char32_t c = ZebDecodeUTF8(p + pos, bytes - pos, &length);
        if (c == from) {
            out.Append(replacement, replacementLength);
            changed = true;
        } else {
            out.Append(p + pos, length);
        }
        pos += length;
    }
    // Without a match the string is not touched, and its UTF-16 copy stays usable.
    if (changed) {
        SetValidated(reinterpret_cast<const char*>(out.GetData()), out.GetLength(), m_count);
    }
}

void QZString::Replace(const QZString& from, const QZString& to) {
    if (from.IsEmpty() || m_count == 0) {
        return;
    }
    // Built aside, so `from` or `to` may be this string itself.
    const std::string_view text = ToStringView();
    const std::string_view needle = from.ToStringView();
    QZBuffer out;
    out.Reserve(static_cast<int>(text.size()));
    // Wider than int, because many longer replacements could pass INT_MAX before the check after
    // the loop. Replacing "a" by "xyz" in "aba" gives 3 + 2 + 2 = 7.
    long long count = m_count;
    size_t pos = 0;
    bool changed = false;
    // The search resumes after the match in the old text, so inserted text is not searched again
    // and matches do not overlap: "aa" to "b" turns "aaa" into "ba".
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, pos)) {
        out.Append(text.data() + pos, static_cast<int>(at - pos));
        out.Append(to.c_str(), to.GetByteLength());
        count += to.m_count - from.m_count;
        pos = at + needle.size();
        changed = true;
    }
    if (!changed) {
        return;
    }
    out.Append(text.data() + pos, static_cast<int>(text.size() - pos));
    if (count > INT_MAX) {
        throw std::bad_alloc();
    }
    SetValidated(reinterpret_cast<const char*>(out.GetData()), out.GetLength(), static_cast<int>(count));
}

// Changes only A to Z. Bytes of longer characters are 0x80 or above and stay as they are, so the
// work is done in place and neither length nor count changes.
QZString& QZString::MakeLower() {
    const int bytes = GetByteLength();
    if (bytes == 0) {
        return *this;
    }
    Changed();
    unsigned char* p = m_utf8.GetData();
    for (int i = 0; i < bytes; ++i) {
        if (p[i] >= 'A' && p[i] <= 'Z') {
            p[i] = static_cast<unsigned char>(p[i] + ('a' - 'A'));
        }
    }
    return *this;
}

QZString& QZString::TrimLeft() {
    const int bytes = GetByteLength();
    const unsigned char* p = m_utf8.GetData();
    int n = 0;
    while (n < bytes && IsTrimmable(p[n])) {
        ++n;
    }
    if (n == 0) {
        return *this;
    }
    if (n == bytes) {
        Empty();
        return *this;
    }
    Changed();
    // The remaining text moves to the front together with its NUL. Each removed byte was a whole
    // character, so n is also right for the count.
    m_utf8.Delete(0, n);
    m_count -= n;
    return *this;
}

QZString& QZString::TrimRight() {
    const int bytes = GetByteLength();
    const unsigned char* p = m_utf8.GetData();
    int end = bytes;
    // A byte below 0x80 is always a whole character, never part of a longer one.
    while (end > 0 && IsTrimmable(p[end - 1])) {
        --end;
    }
    if (end == bytes) {
        return *this;
    }
    if (end == 0) {
        Empty();
        return *this;
    }
    Changed();
    // Removes the bytes up to the NUL but not the NUL itself, which moves down to position end.
    m_utf8.Delete(end, bytes - end);
    m_count -= bytes - end;
    return *this;
}

void QZString::Delete(int i, int n) {
    if (i < 0 || i >= m_count || n <= 0) {
        return;
    }
    // Comparing n with what is left avoids computing i + n, which could overflow: Delete(1,
    // INT_MAX) on "abc" removes 2 characters.
    const int removed = n < m_count - i ? n : m_count - i;
    if (removed == m_count) {
        Empty();
        return;
    }
    // Both offsets are needed before the bytes move, since they are worked out from the current
    // text.
    const int from = ByteOffsetOf(i);
    const int to = ByteOffsetOf(i + removed);
    Changed();
    m_utf8.Delete(from, to - from);
    m_count -= removed;
}

// n == -1 means the rest of the text, and a larger n than that is cut to it. An index outside the
// text gives an empty string, where GetAt throws.
QZString QZString::Mid(int i, int n) const {
    QZString result;
    if (i < 0 || i >= m_count) {
        return result;
    }
    if (n == -1 || n > m_count - i) {
        n = m_count - i;
    }
    if (n <= 0) {
        return result;
    }
    const int from = ByteOffsetOf(i);
    const int to = ByteOffsetOf(i + n);
    result.SetValidated(c_str() + from, to - from, n);
    return result;
}

// Text that is not empty gives one piece more than it has separators, empty pieces included:
// "a,,b" gives "a", "" and "b", and "a," gives "a" and "". An empty string gives no pieces.
std::vector<QZString> QZString::Split(char32_t separator) const {
    std::vector<QZString> pieces;
    if (m_count == 0) {
        return pieces;
    }
    const char* p = c_str();
    const int bytes = GetByteLength();
    int pieceStart = 0;
    int pieceCount = 0;
    for (int pos = 0; pos < bytes;) {
        int length = 0;
        const char32_t c = ZebDecodeUTF8(p + pos, bytes - pos, &length);
        if (c == separator) {
            pieces.emplace_back().SetValidated(p + pieceStart, pos - pieceStart, pieceCount);
            pieceStart = pos + length;
            pieceCount = 0;
        } else {
            ++pieceCount;
        }
        pos += length;
    }
    pieces.emplace_back().SetValidated(p + pieceStart, bytes - pieceStart, pieceCount);
    return pieces;
}

// Works byte by byte: ASCII letters and digits stay, and each other byte becomes "%" and two hex
// digits. "é" becomes "%C3%A9", and "-" and "." are escaped too.
void QZString::URLEncode() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const int bytes = GetByteLength();
    if (bytes == 0) {
        return;
    }
    const auto* p = m_utf8.GetData();
    QZBuffer out;
    // Three output bytes for each input byte is the worst case. When that product would overflow,
    // a smaller block is reserved to start with.
    out.Reserve(bytes <= INT_MAX / 3 ? bytes * 3 : bytes);
    for (int i = 0; i < bytes; ++i) {
        const unsigned char b = p[i];
        const bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (plain) {
            out.AppendByte(b);
        } else {
            out.AppendByte('%');
            out.AppendByte(static_cast<unsigned char>(kHex[b >> 4]));
            out.AppendByte(static_cast<unsigned char>(kHex[b & 0x0F]));
        }
    }
    // The output is pure ASCII, so its byte length is also its character count.
    SetValidated(reinterpret_cast<const char*>(out.GetData()), out.GetLength(), out.GetLength());
}

void QZString::URLDecode() {
    if (m_count == 0) {
        return;
    }
    const char* p = c_str();
    const int bytes = GetByteLength();
    auto hexValue = [](const char* c, int length) -> int {
        if (length != 1) {
            return 255;
        }
        const char h = *c;
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        return 255;
    };
    QZBuffer out;
    out.Reserve(bytes);  // decoding never lengthens the text
    for (int pos = 0; pos < bytes;) {
        const int length = ZebUTF8LeadLength(static_cast<unsigned char>(p[pos]));
        // Only "%" starts an escape; a "+" is copied as it is.
        if (p[pos] != '%') {
            out.Append(p + pos, length);
            pos += length;
            continue;
        }
        // The two characters after "%" are its digits.
        int digitPos = pos + 1;
        int digits[2];
        for (int& digit : digits) {
            // A "%" with fewer than two characters after it throws while this string still has its
            // old text.
            if (digitPos >= bytes) {
                throw InvalidEncoding{};
            }
            const int digitLength = ZebUTF8LeadLength(static_cast<unsigned char>(p[digitPos]));
            digit = hexValue(p + digitPos, digitLength);
            digitPos += digitLength;
        }
        // "%41" gives 16 * 4 + 1 = 65, which is "A". Several escapes may form one character, as in
        // "%C3%A9", so validity is judged on the whole output, not here.
        out.AppendByte(static_cast<unsigned char>((16 * digits[0] + digits[1]) % 256));
        pos = digitPos;
    }
    const char* decoded = reinterpret_cast<const char*>(out.GetData());
    // The decoded text ends at its first zero byte: "a%00b" becomes "a".
    const int decodedLength =
        decoded ? static_cast<int>(strnlen(decoded, static_cast<size_t>(out.GetLength()))) : 0;
    QZString result;
    try {
        result.AssignUTF8(decoded, decodedLength);
    } catch (const InvalidEncoding&) {
        // Escapes that decode to invalid UTF-8 empty this string before the exception goes on.
        Empty();
        throw;
    }
    *this = std::move(result);
}

// Skips everything before the first sign or digit, then reads digits up to the first other byte:
// "abc-12px" gives -12 and "120.9" gives 120. A sign without a digit right after it gives 0, as
// does text with no digits.
int QZString::ToInt() const {
    const auto* p = m_utf8.GetData();
    const int bytes = GetByteLength();
    bool started = false;
    bool negative = false;
    unsigned int value = 0;
    for (int pos = 0; pos < bytes; ++pos) {
        // Bytes of multi-byte characters are never signs or digits, so a byte walk suffices.
        const unsigned char c = p[pos];
        const bool digit = c >= '0' && c <= '9';
        if (!started) {
            if (c == '-' || c == '+') {
                started = true;
                negative = c == '-';
            } else if (digit) {
                started = true;
                value = c - '0';
            }
            continue;
        }
        if (!digit) {
            break;
        }
        // Unsigned arithmetic makes large numbers wrap instead of overflowing: "4294967297" gives
        // 1.
        value = value * 10u + static_cast<unsigned int>(c - '0');
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int>(value);
}

// Only the flags value 1 turns on the last argument of the comparison. The same object, or two
// empty strings, are equal without a locale call.
int QZString::Compare(const QZString& other, int flags) const {
    if (this == &other || (m_count == 0 && other.m_count == 0)) {
        return 0;
    }
    return ZebLocaleCompare(ToStringView(), other.ToStringView(), flags == 1);
}

int QZString::Compare(const char* utf8, int flags) const {
    // Null counts as empty text.
    const std::string_view text = utf8 != nullptr ? std::string_view(utf8) : std::string_view();
    if (text.empty() && m_count == 0) {
        return 0;
    }
    return ZebLocaleCompare(ToStringView(), text, flags == 1);
}

// ---- iteration ----

QZString::const_iterator QZString::begin() const noexcept {
    // A null position marks the end, so for an empty string begin and end carry the same position
    // and index.
    return const_iterator(this, m_count > 0 ? c_str() : nullptr, 0);
}

QZString::const_iterator QZString::end() const noexcept { return const_iterator(this, nullptr, m_count); }

char32_t QZString::const_iterator::operator*() const {
    // The index is checked against the string's current length, but the stored pointer is not
    // renewed, so an iterator must not be used after its string changes.
    if (m_position == nullptr || m_string == nullptr || m_index >= m_string->GetLength()) {
        throw OutOfBounds{};
    }
    const char* end = m_string->c_str() + m_string->GetByteLength();
    return ZebDecodeUTF8(m_position, static_cast<int>(end - m_position), nullptr);
}

QZString::const_iterator& QZString::const_iterator::operator++() {
    if (m_position == nullptr || m_string == nullptr) {
        throw OutOfBounds{};
    }
    m_position += ZebUTF8LeadLength(static_cast<unsigned char>(*m_position));
    // Past the last character the position becomes null, just as end() has it; a further step then
    // throws.
    if (++m_index >= m_string->GetLength()) {
        m_position = nullptr;
    }
    return *this;
}

QZString::const_iterator QZString::const_iterator::operator++(int) {
    const_iterator before = *this;
    ++*this;
    return before;
}

// Can only go forward, one character at a time. On "abc", begin() plus 3 is the end and plus 4
// throws.
QZString::const_iterator& QZString::const_iterator::operator+=(int n) {
    if (n < 0) {
        throw OutOfBounds{};
    }
    for (int k = 0; k < n; ++k) {
        ++*this;
    }
    return *this;
}

QZString::const_iterator QZString::const_iterator::operator+(int n) const {
    const_iterator moved = *this;
    moved += n;
    return moved;
}

QZString operator+(const QZString& a, const QZString& b) {
    QZString result(a);
    result += b;
    return result;
}
