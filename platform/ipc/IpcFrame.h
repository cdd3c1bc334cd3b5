#pragma once
// One unit on the wire between two engine processes. Layout, little-endian, 36 bytes of header and
// then the payload:
//   u32 magic "QZIP", u8 version, u8 type, u8 flags, u8 reserved, u16 kind, u16 reserved, u32 seq,
//   i64 wParam, i64 lParam, u32 payload length.
// A Hello opens every connection (lParam: the connecting side's role). A Send carries a sequence
// number that its Reply repeats; a Reply's lParam is the receiver's result.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qz {

enum class IpcFrameType : std::uint8_t { Hello = 1, Post = 2, Send = 3, Reply = 4 };

struct IpcFrame {
    static constexpr std::uint32_t kMagic = 0x50495A51;  // "QZIP" read as little-endian bytes
    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 36;
    // Real payloads are paths and short texts; the cap only keeps a faulty peer from making this
    // process buffer without end.
    static constexpr std::size_t kMaxPayload = 16u * 1024 * 1024;

    static constexpr std::uint8_t kFlagCopyData = 0x01;  // the payload is a WM_COPYDATA text
    static constexpr std::uint8_t kFlagHandled = 0x02;   // Reply: a handler ran for the send

    IpcFrameType type = IpcFrameType::Post;
    std::uint8_t flags = 0;
    std::uint16_t kind = 0;
    std::uint32_t seq = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
    std::string payload;
    // Set by the decoder: false when the payload is not well-formed UTF-8.
    bool payloadIsUtf8 = true;

    // Appends the encoded frame to `out`.
    void AppendTo(std::string& out) const;
};

}  // namespace qz
