// Arbitrary bytes taken as UTF-16 units: either refused with InvalidEncoding (leaving an empty
// string) or converted to well-formed UTF-8 whose UTF-16 form converts back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QZString.h"
#include "core/ZebTextCodec.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 13) {  // longer inputs add time, not new paths
        return 0;
    }
    std::vector<char16_t> units(size / 2);
    if (!units.empty()) {
        std::memcpy(units.data(), data, units.size() * 2);
    }
    QZString s("previous");
    try {
        s.Assign(units.data(), static_cast<int>(units.size()));
    } catch (const QZString::InvalidEncoding&) {
        Check(s.IsEmpty());
        return 0;
    }
    int count = -1;
    Check(ZebValidateUTF8(s.c_str(), s.GetByteLength(), &count));
    Check(count == s.GetLength());
    Check(s.GetLength() <= static_cast<int>(units.size()));

    // What the conversion made is plain Unicode, so its UTF-16 form always exists and is stable.
    const CStringW wide = s.ToCStringW();
    Check(s.IsEmpty() || !wide.empty());
    QZString again(wide.data(), static_cast<int>(wide.size()));
    Check(again.ToStdString() == s.ToStdString());
    Check(again.GetLength() == s.GetLength());
    Check(again.Compare(s) == 0 && s.Compare(again, 1) == 0);
    return 0;
}
