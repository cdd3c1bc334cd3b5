#pragma once
// A rectangle by its edges (left, top, right, bottom), as the platform stores window rectangles:
// 16 bytes, four little-endian signed 32-bit integers in that order.
#include <cstdint>

struct QZEdgeRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const QZEdgeRect&) const = default;
};
