// Feeds arbitrary bytes, in splits chosen by the input, to the frame decoder of the message layer.
// Checks: the decoder never crashes or over-reads, an error is final, every frame it yields is
// within the payload cap and carries a true UTF-8 mark, and encoding a frame again and decoding the
// result gives the same frame back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ipc/IpcFrame.h"
#include "platform/ipc/IpcFrameDecoder.h"
#include "platform/ipc/IpcUtf8.h"

namespace {

bool SameFrame(const qz::IpcFrame& a, const qz::IpcFrame& b) {
    return a.type == b.type && a.flags == b.flags && a.kind == b.kind && a.seq == b.seq &&
           a.wParam == b.wParam && a.lParam == b.lParam && a.payload == b.payload &&
           a.payloadIsUtf8 == b.payloadIsUtf8;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the size of the pieces the stream arrives in (1 to 256 bytes).
    const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    qz::IpcFrameDecoder decoder;
    bool failed = false;
    for (std::size_t offset = 0; offset < length; offset += piece) {
        const std::size_t n = length - offset < piece ? length - offset : piece;
        decoder.Feed(bytes + offset, n);
        for (;;) {
            qz::IpcFrame frame;
            const qz::IpcFrameDecoder::Status status = decoder.Next(frame);
            if (status == qz::IpcFrameDecoder::Status::NeedMore) break;
            if (status == qz::IpcFrameDecoder::Status::Error) {
                failed = true;
                Check(decoder.GetError() != qz::IpcFrameDecoder::Error::None);
                break;
            }
            Check(!failed);
            Check(frame.payload.size() <= qz::IpcFrame::kMaxPayload);
            Check(frame.payloadIsUtf8 == qz::IpcIsValidUtf8(frame.payload));

            std::string encoded;
            frame.AppendTo(encoded);
            qz::IpcFrameDecoder again;
            again.Feed(encoded.data(), encoded.size());
            qz::IpcFrame copy;
            Check(again.Next(copy) == qz::IpcFrameDecoder::Status::Frame);
            Check(SameFrame(frame, copy));
            Check(again.Buffered() == 0);
        }
        if (failed) {
            qz::IpcFrame after;
            Check(decoder.Next(after) == qz::IpcFrameDecoder::Status::Error);
            break;
        }
    }
    return 0;
}
