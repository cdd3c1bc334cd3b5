/*
 * Checks what ZebDecodeImage returns for still pictures, animations and data it must refuse, and
 * which delays ZebGifFrameDelays reads from raw GIF blocks. The samples are built in memory, so
 * their sizes, colours and delays are known. A refusal must return false and leave no frames; a
 * still picture gives one frame and no delays.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include "render/ZebImageDecoder.h"
#include "tests/render/gui/ImageTestSupport.h"

namespace {

using imagetest::GifBytes;
using imagetest::GifFrame;
using imagetest::PngBytes;
using imagetest::SolidFrame;

QImage Picture(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// If Qt cannot write the format, the bytes stay empty and the caller's decode assertion fails,
// naming the format.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

const std::vector<QRgb> kPalette = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

TEST(ZebImageDecoderTest, DecodesOnePictureOfEachKindTheEngineReads) {
    for (const char* format : {"PNG", "JPEG", "BMP", "TIFF", "ICO"}) {
        ZebDecodedImage out;
        ASSERT_TRUE(ZebDecodeImage(Encoded(Picture(8, 6, qRgb(200, 100, 50)), format), out)) << format;
        ASSERT_EQ(out.frames.size(), 1u) << format;
        EXPECT_EQ(out.frames[0].size(), QSize(8, 6)) << format;
        const QRgb pixel = out.frames[0].pixel(3, 3);
        // JPEG is lossy, so the colours may differ by up to 4 instead of matching exactly.
        EXPECT_NEAR(qRed(pixel), 200, 4) << format;
        EXPECT_NEAR(qBlue(pixel), 50, 4) << format;
        EXPECT_TRUE(out.delays.empty()) << format;
    }
    // Alpha comes through.
    ZebDecodedImage png;
    // The exact match needs unpremultiplied colour: at alpha 40 a red of 10 would be stored as 2
    // and read back as about 13.
    ASSERT_TRUE(ZebDecodeImage(PngBytes(Picture(7, 5, qRgba(10, 20, 30, 40))), png));
    EXPECT_EQ(png.frames[0].pixel(3, 3), qRgba(10, 20, 30, 40));
}

TEST(ZebImageDecoderTest, RefusesDamagedTruncatedHugeAndUnknownData) {
    const QByteArray png = PngBytes(Picture(40, 30, qRgb(1, 2, 3)));
    QByteArray badChecksum = png;
    // Byte 20 is the top byte of the big-endian height, so 30 becomes 0x4000001E while the stored
    // checksum stays the same.
    badChecksum[20] = static_cast<char>(badChecksum[20] ^ 0x40);  // inside the header chunk
    const QByteArray gif = GifBytes(4, 4, kPalette, {SolidFrame(4, 4, 1, 5)}, -1);
    struct Case {
        const char* name;
        QByteArray bytes;
    } const cases[] = {
        {"header claims 100000 x 100000", imagetest::PngWithClaimedSize(100000, 100000)},
        {"one row past the pixel cap", imagetest::PngWithClaimedSize(4097, 4096)},
        {"truncated PNG", png.left(png.size() / 2)},
        {"damaged PNG header", badChecksum},
        {"GIF cut inside its only frame", gif.left(gif.size() - 12)},
        {"text", QByteArray("just some words, no picture")},
        {"a format the engine does not read",
         QByteArray("/* XPM */\nstatic char* x[] = {\"1 1 1 1\", \". c #000000\", \".\"};")},
        {"nothing", QByteArray()},
    };
    for (const Case& c : cases) {
        ZebDecodedImage out;
        // Starts with a frame in place, so the check below proves that a refusal clears old
        // results.
        out.frames.push_back(Picture(1, 1, 0));
        EXPECT_FALSE(ZebDecodeImage(c.bytes, out)) << c.name;
        EXPECT_TRUE(out.frames.empty()) << c.name;
    }
}

TEST(ZebImageDecoderTest, AnAnimatedGifGivesEveryFrameWithTheDelaysItStores) {
    // The last argument is the delay: -1 writes none and must come back as -1, distinct from a
    // stored 0.
    const std::vector<GifFrame> frames = {SolidFrame(3, 2, 0, 7), SolidFrame(3, 2, 1, -1),
                                          SolidFrame(3, 2, 2, 0)};
    struct Case {
        int loopBlock;
        int loopCount;
    } const cases[] = {{2, 2}, {0, 0}, {-1, 0}};  // a count, "for ever", and no loop block (endless too)
    for (const Case& c : cases) {
        ZebDecodedImage out;
        ASSERT_TRUE(ZebDecodeImage(GifBytes(3, 2, kPalette, frames, c.loopBlock), out));
        ASSERT_EQ(out.frames.size(), 3u);
        EXPECT_EQ(out.frames[0].pixel(1, 1), qRgb(255, 0, 0));
        EXPECT_EQ(out.frames[1].pixel(1, 1), qRgb(0, 255, 0));
        EXPECT_EQ(out.frames[2].pixel(1, 1), qRgb(0, 0, 255));
        EXPECT_EQ(out.delays, (std::vector<int>{7, -1, 0}));
        EXPECT_EQ(out.loopCount, c.loopCount) << c.loopBlock;
    }
    // Frames read before damage stay.
    const QByteArray gif = GifBytes(3, 2, kPalette, frames, 2);
    ZebDecodedImage cut;
    // The cut falls in the third frame, so two whole frames remain and the delays must shrink to
    // match them.
    ASSERT_TRUE(ZebDecodeImage(gif.left(gif.size() - 6), cut));
    EXPECT_EQ(cut.frames.size(), 2u);
    EXPECT_EQ(cut.delays, (std::vector<int>{7, -1}));
}

TEST(ZebImageDecoderTest, AnAnimationHoldingTooManyPixelsInAllIsRefused) {
    // Every frame is shown at the full 4096 x 4096 screen, however small its own rectangle: two such
    // frames fill the budget and a third passes it.
    GifFrame dot{{1}, 1, 1, 1};
    ZebDecodedImage two;
    // Two screens make 2 x 16,777,216 = 33,554,432 pixels, which is still accepted.
    EXPECT_TRUE(ZebDecodeImage(GifBytes(4096, 4096, kPalette, {dot, dot}, 0), two));
    EXPECT_EQ(two.frames.size(), 2u);
    // Frees both large frames before the next decode.
    two = ZebDecodedImage();
    ZebDecodedImage three;
    EXPECT_FALSE(ZebDecodeImage(GifBytes(4096, 4096, kPalette, {dot, dot, dot}, 0), three));
    EXPECT_TRUE(three.frames.empty());
}

TEST(ZebImageDecoderTest, AnAnimationOfCountlessTinyFramesIsRefused) {
    // Each frame costs memory and work beyond its pixels: a small file of one-pixel frames would
    // otherwise hold the user-interface thread and a great deal of memory.
    const std::vector<GifFrame> most(static_cast<std::size_t>(kZebMaxAnimationFrames),
                                     SolidFrame(1, 1, 0, 1));
    ZebDecodedImage decoded;
    EXPECT_TRUE(ZebDecodeImage(GifBytes(1, 1, kPalette, most, 0), decoded));
    EXPECT_EQ(decoded.frames.size(), most.size());
    std::vector<GifFrame> tooMany = most;
    tooMany.push_back(SolidFrame(1, 1, 1, 1));
    // One frame over the limit refuses the whole animation rather than trimming it, and clears the
    // frames left by the decode above.
    EXPECT_FALSE(ZebDecodeImage(GifBytes(1, 1, kPalette, tooMany, 0), decoded));
    EXPECT_TRUE(decoded.frames.empty());
}

TEST(ZebImageDecoderTest, GifDelaysAreReadAsStoredAndAMissingOneIsMinusOne) {
    // Header, a 1 x 1 screen without a colour table, then blocks by hand.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13);
    const QByteArray image("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    const QByteArray control7("\x21\xF9\x04\x00\x07\x00\x00\x00", 8);
    // The delay is little-endian, 0x2C + 0x01 * 256 = 300. Its low byte equals the image marker,
    // so a plain search for that byte would miscount.
    const QByteArray control300("\x21\xF9\x04\x00\x2C\x01\x00\x00", 8);
    // The literal is split because "\x03abc" would be read as one long hex escape.
    const QByteArray comment(
        "\x21\xFE\x03"
        "abc\x00",
        7);
    gif += control7 + image + image + comment + control300 + image + QByteArray("\x3B");
    // A delay covers only the next image, so the second gets -1. The cut below keeps 46 bytes,
    // ending after the second image's descriptor and before its data, so that image adds no entry.
    EXPECT_EQ(ZebGifFrameDelays(gif), (std::vector<int>{7, -1, 300}));
    // The walk stops where a block runs past the end.
    EXPECT_EQ(ZebGifFrameDelays(gif.left(13 + 8 + 15 + 10)), (std::vector<int>{7}));
    EXPECT_TRUE(ZebGifFrameDelays(QByteArray("\x89PNG")).empty());
}

}  // namespace
