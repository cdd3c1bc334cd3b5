#pragma once
// Stands in for the platform's picture decoder (bitmaps from a stream, the frames of an animated GIF
// with their delays and loop count). Decodes the bytes of a BMP, GIF, JPEG, PNG, TIFF or ICO picture,
// the format told by its first bytes, through Qt's image readers. What it promises: a picture larger
// than kZebMaxImagePixels (as its header claims, or as the reader finds) is refused before its pixels
// are allocated, and so is an animation whose frames hold more than kZebMaxAnimationPixels in all or
// that has more than kZebMaxAnimationFrames frames; damaged data is refused (the whole frames of a
// GIF before the damage stay); nothing throws.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <vector>

// 4096 x 4096: 64 MB of pixels. Far beyond any widget's picture, well below what hurts a desktop.
constexpr std::int64_t kZebMaxImagePixels = 4096LL * 4096LL;
constexpr std::int64_t kZebMaxAnimationPixels = 2 * kZebMaxImagePixels;
// Frames of one animation: at ten a second, more than thirteen minutes of it.
constexpr int kZebMaxAnimationFrames = 8192;
// Picture files larger than this are not read.
constexpr std::int64_t kZebMaxImageFileBytes = 64LL * 1024 * 1024;

struct ZebDecodedImage {
    // One picture, or every frame of an animated GIF (each composed over the ones before, as shown).
    std::vector<QImage> frames;
    // With two or more frames: each frame's delay in hundredths of a second, -1 where none is stored.
    std::vector<int> delays;
    // How often an animation plays; 0 endless.
    int loopCount = 0;
};

// False, with out emptied, when the bytes are no picture of a known format, damaged or too large.
bool ZebDecodeImage(const QByteArray& bytes, ZebDecodedImage& out);

// The delay each image of a GIF stores (hundredths), -1 for an image without one, in file order, for
// every image whose data is whole; the walk stops at the first damaged block. Empty for anything but
// a GIF.
std::vector<int> ZebGifFrameDelays(const QByteArray& bytes);
