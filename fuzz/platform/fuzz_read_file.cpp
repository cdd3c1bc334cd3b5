// ZebReadFile must decode any bytes without throwing or crashing, the same way every time and
// whether or not the caller gives the bytes up; the declared-charset scanner must capture a piece
// of its input or nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/ZebReadFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const int kPreferred[] = {-1, 1252, 932, 65001, 2, 50220, 28592, 12345};
    const int preferred = kPreferred[data[0] % (sizeof kPreferred / sizeof kPreferred[0])];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    QZBuffer buffer;
    buffer.Assign(bytes.data(), static_cast<int>(bytes.size()));
    const QZString text = ZebReadFile(buffer, preferred);
    // The decoder keeps no state: the same bytes decode to the same text, also when the caller
    // gives them up (and the text may take their block over).
    if (ZebReadFile(buffer, preferred).ToStringView() != text.ToStringView()) {
        std::abort();
    }
    QZBuffer given(buffer);
    const QZString fromGiven = ZebReadFile(std::move(given), preferred);
    if (fromGiven.ToStringView() != text.ToStringView() || fromGiven.GetLength() != text.GetLength()) {
        std::abort();
    }
    const std::string name = ZebDeclaredCharsetName(bytes);
    if (!name.empty() && bytes.find(name) == std::string_view::npos) {
        std::abort();
    }
    return 0;
}
