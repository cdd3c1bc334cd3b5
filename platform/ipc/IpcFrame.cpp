/*
 * Encodes a frame as its fixed header followed by the payload, appending to a string that may
 * already hold earlier frames.
 */
#include "platform/ipc/IpcFrame.h"

namespace qz {
namespace {

template <typename T>
void Put(std::string& out, T value) {
    // Shifting the unsigned value gives the same byte order on every host: a kind of 0x0102 is
    // written as 02, then 01.
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace

void IpcFrame::AppendTo(std::string& out) const {
    out.reserve(out.size() + kHeaderSize + payload.size());
    Put<std::uint32_t>(out, kMagic);
    Put<std::uint8_t>(out, kVersion);
    Put<std::uint8_t>(out, static_cast<std::uint8_t>(type));
    Put<std::uint8_t>(out, flags);
    Put<std::uint8_t>(out, 0);
    Put<std::uint16_t>(out, kind);
    Put<std::uint16_t>(out, 0);
    Put<std::uint32_t>(out, seq);
    Put<std::int64_t>(out, wParam);
    Put<std::int64_t>(out, lParam);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
}

}  // namespace qz
