// Arbitrary bytes assigned as UTF-8: either refused with InvalidEncoding (leaving an empty string)
// or stored exactly, with every operation keeping the string's invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/QZString.h"
#include "core/ZebTextCodec.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckInvariants(const QZString& s) {
    int count = -1;
    Check(ZebValidateUTF8(s.c_str(), s.GetByteLength(), &count));
    Check(count == s.GetLength());
    Check(s.c_str()[s.GetByteLength()] == '\0');
    int walked = 0;
    for (auto it = s.begin(); it != s.end(); ++it) {
        (void)*it;
        ++walked;
    }
    Check(walked == s.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 13) {  // longer inputs add time, not new paths
        return 0;
    }
    const char* bytes = reinterpret_cast<const char*>(data);
    QZString s("previous");
    try {
        s.Assign(bytes, static_cast<int>(size));
    } catch (const QZString::InvalidEncoding&) {
        Check(s.IsEmpty() && s.GetByteLength() == 0);
        return 0;
    }
    Check(s.ToStdString() == std::string(bytes, size));
    CheckInvariants(s);

    // The wide form either converts or is empty; a strict round trip gives the text back.
    const CStringW wide = s.ToCStringW();
    Check(std::u16string(s.c_wstr()) == wide.substr(0, wide.find(u'\0')));
    try {
        QZString back(wide.data(), static_cast<int>(wide.size()));
        CheckInvariants(back);
    } catch (const QZString::InvalidEncoding&) {
        // Encoded surrogates come back as units that may not pair.
    }

    const int n = s.GetLength();
    const int half = n / 2;
    const QZString head = s.Mid(0, half);
    const QZString tail = s.Mid(half, -1);
    CheckInvariants(head);
    CheckInvariants(tail);
    Check((head + tail).ToStdString() == s.ToStdString());
    Check(head.GetLength() + tail.GetLength() == n);

    for (int flags : {0, 1}) {
        const int ab = head.Compare(tail, flags);
        const int ba = tail.Compare(head, flags);
        Check(ab >= -1 && ab <= 1 && ab == -ba);
        Check(s.Compare(QZString(s), flags) == 0);
    }

    if (n > 0) {
        const char32_t first = s.GetAt(0);
        Check(s.Find(first) == 0);
        Check(s.ReverseFind(first) >= 0);
        size_t pieces = 0;
        int total = 0;
        for (const QZString& piece : s.Split(first)) {
            CheckInvariants(piece);
            total += piece.GetLength();
            ++pieces;
        }
        Check(pieces >= 2 && total + static_cast<int>(pieces) - 1 == n);
        QZString replaced(s);
        replaced.Replace(tail, head);
        CheckInvariants(replaced);
        QZString deleted(s);
        deleted.Delete(half, n);
        Check(deleted.ToStdString() == head.ToStdString());
    }

    QZString trimmed(s);
    trimmed.TrimLeft().TrimRight().MakeLower();
    CheckInvariants(trimmed);
    (void)s.ToInt();

    // Encoding then decoding gives the text back up to its first zero byte.
    QZString url(s);
    url.URLEncode();
    CheckInvariants(url);
    url.URLDecode();
    Check(url.ToStdString() == std::string(s.c_str()));

    QZString decoded(s);
    try {
        decoded.URLDecode();
        CheckInvariants(decoded);
    } catch (const QZString::InvalidEncoding&) {
        CheckInvariants(decoded);
    }

    QZString doubled(s);
    doubled += doubled;
    Check(doubled.GetLength() == 2 * n);
    CheckInvariants(doubled);
    return 0;
}
