#pragma once
// Where a window stood on each monitor: records of {monitor rectangle, window rectangle}, both in
// screen coordinates as left, top, right and bottom (right and bottom exclusive). Stored as 32 bytes
// per record (eight little-endian signed 32-bit integers, no header), one after another. A window
// keeps at most one record per monitor rectangle, the most recent last. The rules here are pure;
// QZWindow applies them to the real monitors.
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/QZBuffer.h"

struct QZScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    static QZScreenRect FromQRect(const QRect& rect);
    // As a Qt rectangle; coordinates no screen can have (a damaged record) are clamped first.
    QRect ToQRect() const;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool operator==(const QZScreenRect&) const = default;
};

struct QZWindowPosition {
    QZScreenRect monitor;
    QZScreenRect window;
    bool operator==(const QZWindowPosition&) const = default;
};

constexpr int kZebWindowPositionBytes = 32;

QZBuffer ZebSerializePositions(const std::vector<QZWindowPosition>& list);
// Clears the list and appends one record per whole 32 bytes; a trailing partial record is ignored.
void ZebDeserializePositions(const QZBuffer& bytes, std::vector<QZWindowPosition>& list);

// Records the window rectangle for its monitor: the record of the same monitor rectangle is
// replaced by a new one at the end.
void ZebRecordPosition(std::vector<QZWindowPosition>& list, const QRect& monitor, const QRect& window);

// Where a window of the given size goes on a monitor (null: none), from its records: the record of
// that very monitor, else the most recent record carried over (near an edge it keeps its distance to
// that edge, elsewhere its proportional place). Nothing means "centre it on the work area": no
// monitor, no records, a size that does not fit 30 pixels inside the recorded monitor, or a damaged
// record that would carry the window beyond any screen.
std::optional<QRect> ZebPlaceOnMonitor(const std::optional<QRect>& monitor,
                                       const std::vector<QZWindowPosition>& list, QSize size);

// A window of this size on the work area: centred horizontally, a third of the free space above it.
QRect ZebCenterOnWorkArea(const QRect& workArea, QSize size);

// The monitor a rectangle lies on: the one it overlaps most; with nearest set and no overlap, the one
// closest to it; else nothing.
std::optional<QRect> ZebMonitorFromRect(const std::vector<QRect>& monitors, const QRect& rect, bool nearest);
