#pragma once
// The largest images drawing allocates: a window's image and the pictures views keep drawn at their
// size (a scaled or tiled image, a text area's frame). Scripts and widget files can give elements
// any size and position, and a window sizes itself to its views, so without a limit one assignment
// could ask for gigabytes, or an animation for a huge image at every step. Sides of at most 16384
// pixels and at most 8192 x 8192 pixels in all (256 MB) are more than any screen shows; what is
// larger is not allocated: a window keeps the image it presented last, an image view draws nothing,
// a text area draws straight into its window's image.
// Any thread (pure).
#include <QSize>
#include <cstdint>

inline constexpr int kZebMaxDrawingSide = 16384;
inline constexpr std::int64_t kZebMaxDrawingPixels = 8192LL * 8192LL;

// Whether an image of that size (both sides positive) stays within the limits.
inline bool ZebIsDrawableSize(QSize size) {
    return size.width() > 0 && size.height() > 0 && size.width() <= kZebMaxDrawingSide &&
           size.height() <= kZebMaxDrawingSide &&
           static_cast<std::int64_t>(size.width()) * size.height() <= kZebMaxDrawingPixels;
}
