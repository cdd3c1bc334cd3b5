// The wire format: frames survive any split of the byte stream, and what fails the checks on
// arrival is reported instead of being handed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ipc/IpcFrame.h"
#include "platform/ipc/IpcFrameDecoder.h"
#include "platform/ipc/IpcUtf8.h"

using qz::IpcFrame;
using qz::IpcFrameDecoder;
using qz::IpcFrameType;

namespace {

// Builds a frame from its fields in wire-independent form. payloadIsUtf8 is left at its default,
// because it is the decoder's verdict on arriving text and not something the sender sets.
IpcFrame Make(IpcFrameType type, std::uint16_t kind, std::uint32_t seq, std::int64_t w, std::int64_t l,
              std::string payload, std::uint8_t flags = 0) {
    IpcFrame f;
    f.type = type;
    f.kind = kind;
    f.seq = seq;
    f.wParam = w;
    f.lParam = l;
    f.payload = std::move(payload);
    f.flags = flags;
    return f;
}

// AppendTo adds to the end of the string it is given, so starting from an empty one yields exactly
// one frame. The tests below overwrite single bytes of this result by offset.
std::string Encode(const IpcFrame& f) {
    std::string out;
    f.AppendTo(out);
    return out;
}

}  // namespace

TEST(IpcFrameDecoder, RebuildsFramesFedOneByteAtATime) {
    // The values sit at the edges of their fields: the largest 32-bit seq, both 64-bit extremes,
    // negative numbers, and payloads that are empty or hold multi-byte characters. A truncated or
    // wrongly signed field would show up in the comparison.
    const std::vector<IpcFrame> frames = {
        Make(IpcFrameType::Hello, 0, 0, 0, 1, ""),
        Make(IpcFrameType::Post, 8, 0, -1, INT64_MIN, "Grüße 🎈", IpcFrame::kFlagCopyData),
        Make(IpcFrameType::Send, 0x410, 0xFFFFFFFFu, INT64_MAX, 42, ""),
        Make(IpcFrameType::Reply, 3, 7, 0, -5, "", IpcFrame::kFlagHandled),
    };
    std::string stream;
    for (const IpcFrame& f : frames) f.AppendTo(stream);

    IpcFrameDecoder decoder;
    std::vector<IpcFrame> out;
    IpcFrame f;
    // Each byte is followed by a drain, so a frame has to come out as soon as its last byte is in.
    // The splits also fall inside "ü" and the emoji, so the UTF-8 check has to judge the whole
    // payload and not the piece that just arrived.
    for (char byte : stream) {
        decoder.Feed(&byte, 1);
        while (decoder.Next(f) == IpcFrameDecoder::Status::Frame) out.push_back(f);
    }
    // Stops the test on a wrong count, since the loop below indexes out by the positions of
    // frames.
    ASSERT_EQ(out.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].type, frames[i].type);
        EXPECT_EQ(out[i].kind, frames[i].kind);
        EXPECT_EQ(out[i].seq, frames[i].seq);
        EXPECT_EQ(out[i].wParam, frames[i].wParam);
        EXPECT_EQ(out[i].lParam, frames[i].lParam);
        EXPECT_EQ(out[i].flags, frames[i].flags);
        EXPECT_EQ(out[i].payload, frames[i].payload);
        EXPECT_TRUE(out[i].payloadIsUtf8);
    }
    // A remainder here would mean bytes that were counted into no frame.
    EXPECT_EQ(decoder.Buffered(), 0u);
}

TEST(IpcFrameDecoder, EndsTheStreamAtAHeaderThatFailsItsChecks) {
    // offset is the position of the byte to overwrite in an otherwise sound encoded frame, and
    // value is what goes there.
    struct Case {
        const char* what;
        std::size_t offset;
        char value;
        IpcFrameDecoder::Error expected;
    };
    const Case cases[] = {
        {"magic", 0, 'X', IpcFrameDecoder::Error::BadMagic},
        {"version", 4, 2, IpcFrameDecoder::Error::BadVersion},
        {"type 0", 5, 0, IpcFrameDecoder::Error::BadType},
        {"type 5", 5, 5, IpcFrameDecoder::Error::BadType},
        // Length 0x01000001: one byte above the 16 MiB cap, refused from the header alone.
        {"length", 35, 1, IpcFrameDecoder::Error::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = Encode(Make(IpcFrameType::Post, 1, 0, 0, 0, ""));
        bad[c.offset] = c.value;
        // The length is little-endian in bytes 32 to 35. Byte 35 alone makes 0x01000000, which is
        // exactly the cap and allowed; byte 32 adds the one that exceeds it.
        if (c.expected == IpcFrameDecoder::Error::TooLarge) bad[32] = 1;
        const std::string good = Encode(Make(IpcFrameType::Post, 1, 0, 0, 0, ""));
        IpcFrameDecoder decoder;
        // The sound frame is already buffered behind the bad one before Next is called, so a
        // decoder that skipped ahead to the next good header would return Frame and fail here.
        decoder.Feed(bad.data(), bad.size());
        decoder.Feed(good.data(), good.size());
        IpcFrame f;
        EXPECT_EQ(decoder.Next(f), IpcFrameDecoder::Status::Error);
        EXPECT_EQ(decoder.GetError(), c.expected);
        // Nothing after a bad header is trusted, not even a sound frame.
        decoder.Feed(good.data(), good.size());
        EXPECT_EQ(decoder.Next(f), IpcFrameDecoder::Status::Error);
    }
}

// Text that is not UTF-8 is milder than a bad header: the frame is still handed out, only marked,
// and the stream goes on.
TEST(IpcFrameDecoder, AcceptsAPayloadAtTheCapAndMarksTextThatIsNotUtf8) {
    IpcFrameDecoder decoder;
    const std::string atCap = Encode(Make(IpcFrameType::Post, 8, 0, 0, 0,
                                          std::string(IpcFrame::kMaxPayload, 'a'), IpcFrame::kFlagCopyData));
    const std::string broken =
        Encode(Make(IpcFrameType::Post, 8, 0, 0, 0, "\xc0\xaf", IpcFrame::kFlagCopyData));
    const std::string after = Encode(Make(IpcFrameType::Post, 8, 0, 3, 0, "ok", IpcFrame::kFlagCopyData));
    decoder.Feed(atCap.data(), atCap.size());
    decoder.Feed(broken.data(), broken.size());
    decoder.Feed(after.data(), after.size());
    IpcFrame f;
    ASSERT_EQ(decoder.Next(f), IpcFrameDecoder::Status::Frame);
    EXPECT_EQ(f.payload.size(), IpcFrame::kMaxPayload);
    ASSERT_EQ(decoder.Next(f), IpcFrameDecoder::Status::Frame);
    EXPECT_FALSE(f.payloadIsUtf8);
    ASSERT_EQ(decoder.Next(f), IpcFrameDecoder::Status::Frame);
    // f is reused for all three frames, so Next has to set the mark each time; a stale false from
    // the broken frame would fail here.
    EXPECT_TRUE(f.payloadIsUtf8);
    EXPECT_EQ(f.wParam, 3);
    // An empty buffer between frames is no error, just a request for more bytes.
    EXPECT_EQ(decoder.Next(f), IpcFrameDecoder::Status::NeedMore);
}

TEST(IpcUtf8, AcceptsWellFormedTextOnly) {
    // The size is given separately because one text is a single NUL byte, which strlen would count
    // as zero.
    struct Case {
        const char* text;
        std::size_t size;
        bool valid;
    };
    // The refused sequences lie just past a limit: ED A0 80 would decode to U+D800, the first
    // surrogate, and F4 90 80 80 to 0x110000, one above the highest code point. C0 AF and E0 80 AF
    // both spell 0x2F in more bytes than it needs.
    const Case cases[] = {
        {"", 0, true},
        {"plain /path/to.widget", 21, true},
        {"\xc3\xa9\xe4\xb8\x96\xf0\x9f\x8e\x88", 9, true},  // é 世 🎈
        {"\x00", 1, true},                                  // U+0000 is a character like any other
        {"\xf4\x8f\xbf\xbf", 4, true},                      // U+10FFFF
        {"\xc0\xaf", 2, false},                             // overlong '/'
        {"\xe0\x80\xaf", 3, false},                         // overlong, three bytes
        {"\xed\xa0\x80", 3, false},                         // a surrogate
        {"\xf4\x90\x80\x80", 4, false},                     // above U+10FFFF
        {"\xe4\xb8", 2, false},                             // cut short
        {"\x80", 1, false},                                 // a lone continuation byte
        {"\xff", 1, false},
        {"a\xc3", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text, c.size)));
        EXPECT_EQ(qz::IpcIsValidUtf8(std::string_view(c.text, c.size)), c.valid);
    }
}
