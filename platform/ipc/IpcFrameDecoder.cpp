/*
 * Collects received bytes in one buffer and cuts whole frames from its front. Feed appends, Next
 * decodes at the read offset and moves it past each complete frame, and a later Feed discards the
 * consumed part. The first header error is kept for good: Next then keeps returning Error and Feed
 * ignores further bytes.
 */
#include "platform/ipc/IpcFrameDecoder.h"

#include <cstdint>
#include <type_traits>

#include "platform/ipc/IpcUtf8.h"

namespace qz {
namespace {

template <typename T>
T Get(const char* p) {
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u |= static_cast<std::make_unsigned_t<T>>(static_cast<std::uint8_t>(p[i])) << (8 * i);
    return static_cast<T>(u);
}

}  // namespace

void IpcFrameDecoder::Feed(const char* data, std::size_t size) {
    if (m_error != Error::None) return;
    // Drop what was consumed before appending, so the buffer holds little beyond unread frames.
    if (m_offset > 0 && (m_offset == m_buffer.size() || m_offset >= 64 * 1024)) {
        // Erasing moves the unread tail to the front, so a consumed prefix under 64 KiB stays in
        // place unless nothing unread follows it, when there is no tail to move.
        m_buffer.erase(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(data, size);
}

void IpcFrameDecoder::ReleaseSpareRoom(std::size_t keep) {
    if (Buffered() != 0 || m_buffer.capacity() <= keep) return;
    // Swapping with an empty string gives the storage up, where clear() would normally keep the
    // capacity.
    std::string().swap(m_buffer);
    m_offset = 0;
}

IpcFrameDecoder::Status IpcFrameDecoder::Next(IpcFrame& out) {
    if (m_error != Error::None) return Status::Error;
    if (Buffered() < IpcFrame::kHeaderSize) return Status::NeedMore;
    const char* h = m_buffer.data() + m_offset;
    if (Get<std::uint32_t>(h) != IpcFrame::kMagic) {
        m_error = Error::BadMagic;
    } else if (static_cast<std::uint8_t>(h[4]) != IpcFrame::kVersion) {
        m_error = Error::BadVersion;
    } else if (std::uint8_t type = static_cast<std::uint8_t>(h[5]);
               type < static_cast<std::uint8_t>(IpcFrameType::Hello) ||
               type > static_cast<std::uint8_t>(IpcFrameType::Reply)) {
        m_error = Error::BadType;
    } else if (Get<std::uint32_t>(h + 32) > IpcFrame::kMaxPayload) {
        m_error = Error::TooLarge;
    }
    if (m_error != Error::None) {
        m_buffer.clear();
        m_offset = 0;
        return Status::Error;
    }
    const std::size_t length = Get<std::uint32_t>(h + 32);
    // The offset stays put, so the next call reads the same header again. With a payload of 10
    // bytes, 40 buffered bytes give NeedMore and 46 give a frame.
    if (Buffered() < IpcFrame::kHeaderSize + length) return Status::NeedMore;

    out.type = static_cast<IpcFrameType>(h[5]);
    out.flags = static_cast<std::uint8_t>(h[6]);
    out.kind = Get<std::uint16_t>(h + 8);
    out.seq = Get<std::uint32_t>(h + 12);
    out.wParam = Get<std::int64_t>(h + 16);
    out.lParam = Get<std::int64_t>(h + 24);
    out.payload.assign(h + IpcFrame::kHeaderSize, length);
    // Bad UTF-8 leaves the stream in step, since the length is known, so it marks this frame
    // instead of setting m_error.
    out.payloadIsUtf8 = IpcIsValidUtf8(out.payload);
    m_offset += IpcFrame::kHeaderSize + length;
    return Status::Frame;
}

const char* IpcFrameDecoder::ErrorText(Error error) {
    switch (error) {
        case Error::None:
            return "no error";
        case Error::BadMagic:
            return "not a frame of this protocol";
        case Error::BadVersion:
            return "a protocol version this build does not speak";
        case Error::BadType:
            return "an unknown frame type";
        case Error::TooLarge:
            return "a payload above the cap";
    }
    return "an unknown error";
}

}  // namespace qz
