/*
 * Turns records of window places into bytes and back, and computes from them where a window should
 * go. ZebRecordPosition keeps the newest record last, and ZebPlaceOnMonitor depends on that order
 * when it has no record for the monitor and carries the last one over. Records are read back
 * unchanged and clamped only when their coordinates are used in calculations. The functions keep
 * no state of their own; the caller owns the list.
 */
#include "render/QZWindowPosition.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// How far inside the recorded monitor a window must fit for its place to be carried over.
constexpr int kCarryInset = 30;

// Shifts make the byte order independent of the machine, and the unsigned copy gives negative
// values a defined pattern: 258 is stored as 02 01 00 00, -2 as FE FF FF FF.
void PutInt32(unsigned char* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t GetInt32(const unsigned char* in) {
    std::uint32_t bits = 0;
    // Each byte is widened to unsigned before the shift; as a plain int, a high byte of 0x80 or
    // more would be shifted into the sign bit.
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

// No monitor lies this far out. Stored records come from the settings store and may be damaged;
// clamped to this range, sums and differences of a few coordinates stay well inside int.
constexpr std::int32_t kCoordinateLimit = 1 << 29;

std::int32_t ClampCoordinate(std::int32_t value) {
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

QZScreenRect Clamped(const QZScreenRect& r) {
    return {ClampCoordinate(r.left), ClampCoordinate(r.top), ClampCoordinate(r.right),
            ClampCoordinate(r.bottom)};
}

// One axis of the carry-over: the new start on the new monitor for a window of length `size`;
// nothing when a damaged record would put it beyond any monitor.
std::optional<int> CarryAxis(long long windowStart, long long windowEnd, long long oldStart, long long oldEnd,
                             long long insetStart, long long insetEnd, long long newStart, long long newEnd,
                             long long size) {
    long long start = 0;
    // Near the start edge the distance to it is kept. From a monitor 0..1920 to one at 1920..4480,
    // a window starting at 10 goes to 1930. This test comes first, so a window reaching both edges
    // follows the start.
    if (windowStart <= insetStart) {
        start = windowStart + (newStart - oldStart);
    } else if (windowEnd >= insetEnd) {
        // Near the end edge the distance to that edge is kept, using the current size and not the
        // recorded length. On the same monitors, a window ending at 1900 with size 800 starts at
        // 4480 - 20 - 800 = 3660.
        start = newEnd - (oldEnd - windowEnd) - size;
    } else {
        const long long oldLength = oldEnd - oldStart;
        if (oldLength <= 0) return std::nullopt;  // unreachable after the fit test
        // Elsewhere the start keeps its proportional place: 480 of 1920 is 0.25, and 0.25 of 2560
        // is 640, so the window starts at 1920 + 640 = 2560.
        const float fraction = static_cast<float>(windowStart - oldStart) / static_cast<float>(oldLength);
        const float offset = static_cast<float>(newEnd - newStart) * fraction;
        // A damaged record whose window ends before it starts can get here with a start far
        // outside the old monitor, and so with a huge offset.
        if (!(offset > -static_cast<float>(kCoordinateLimit) &&
              offset < static_cast<float>(kCoordinateLimit)))
            return std::nullopt;
        start = newStart + static_cast<long long>(offset);
    }
    if (start < -kCoordinateLimit || start > kCoordinateLimit) return std::nullopt;
    return static_cast<int>(start);
}

// The shared area, computed in 64 bits because edges and product may exceed int. Rectangles that
// merely touch share nothing. A monitor 0,0 1920x1080 and a window 1800,100 400x300 share 120 x
// 300 = 36000.
long long Overlap(const QRect& a, const QRect& b) {
    const long long w =
        std::min(static_cast<long long>(a.x()) + a.width(), static_cast<long long>(b.x()) + b.width()) -
        std::max(a.x(), b.x());
    const long long h =
        std::min(static_cast<long long>(a.y()) + a.height(), static_cast<long long>(b.y()) + b.height()) -
        std::max(a.y(), b.y());
    return w > 0 && h > 0 ? w * h : 0;
}

long long DistanceSquared(const QRect& a, const QRect& b) {
    // The empty space between two spans on one axis, 0 when they overlap or touch. The distances
    // are only compared, so the squares need no root: 80 pixels to the right and level gives 6400.
    auto gap = [](long long aStart, long long aEnd, long long bStart, long long bEnd) {
        if (aEnd <= bStart) return bStart - aEnd;
        if (bEnd <= aStart) return aStart - bEnd;
        return 0LL;
    };
    const long long dx = gap(a.x(), static_cast<long long>(a.x()) + a.width(), b.x(),
                             static_cast<long long>(b.x()) + b.width());
    const long long dy = gap(a.y(), static_cast<long long>(a.y()) + a.height(), b.y(),
                             static_cast<long long>(b.y()) + b.height());
    return dx * dx + dy * dy;
}

}  // namespace

QZScreenRect QZScreenRect::FromQRect(const QRect& rect) {
    // Adds the width rather than using QRect::right(), which is one less: a screen 1920 wide at 0
    // gets right = 1920.
    return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

QRect QZScreenRect::ToQRect() const {
    // Clamped before subtracting: a width is then at most 2^30, whereas raw extremes could
    // overflow int.
    const QZScreenRect r = Clamped(*this);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QZBuffer ZebSerializePositions(const std::vector<QZWindowPosition>& list) {
    QZBuffer bytes;
    if (list.empty()) return bytes;
    unsigned char* out = bytes.SetLength(static_cast<int>(list.size()) * kZebWindowPositionBytes);
    for (const QZWindowPosition& p : list) {
        // This order is the stored format; ZebDeserializePositions reads the same fields at fixed
        // offsets 0 to 28.
        for (std::int32_t value : {p.monitor.left, p.monitor.top, p.monitor.right, p.monitor.bottom,
                                   p.window.left, p.window.top, p.window.right, p.window.bottom}) {
            PutInt32(out, value);
            out += 4;
        }
    }
    return bytes;
}

void ZebDeserializePositions(const QZBuffer& bytes, std::vector<QZWindowPosition>& list) {
    list.clear();
    // The division rounds down: 70 bytes give 2 records, and the last 6 bytes are never read.
    const int count = bytes.GetLength() / kZebWindowPositionBytes;
    const unsigned char* in = bytes.GetData();
    for (int i = 0; i < count; ++i, in += kZebWindowPositionBytes) {
        QZWindowPosition p;
        p.monitor = {GetInt32(in), GetInt32(in + 4), GetInt32(in + 8), GetInt32(in + 12)};
        p.window = {GetInt32(in + 16), GetInt32(in + 20), GetInt32(in + 24), GetInt32(in + 28)};
        list.push_back(p);
    }
}

void ZebRecordPosition(std::vector<QZWindowPosition>& list, const QRect& monitor, const QRect& window) {
    const QZScreenRect key = QZScreenRect::FromQRect(monitor);
    // Removes every record with this key, including duplicates a stored list may have brought in.
    // The key is the whole rectangle, so a monitor whose resolution or place changed counts as
    // another one.
    std::erase_if(list, [&](const QZWindowPosition& p) { return p.monitor == key; });
    list.push_back({key, QZScreenRect::FromQRect(window)});
}

std::optional<QRect> ZebPlaceOnMonitor(const std::optional<QRect>& monitor,
                                       const std::vector<QZWindowPosition>& list, QSize size) {
    if (!monitor) return std::nullopt;
    const QZScreenRect key = QZScreenRect::FromQRect(*monitor);
    for (const QZWindowPosition& p : list) {
        // An exact match returns the recorded rectangle with its recorded size; the size passed in
        // matters only for a carried-over place.
        if (p.monitor == key) return p.window.ToQRect();
    }
    if (list.empty()) return std::nullopt;
    const QZScreenRect n = Clamped(key);
    const QZScreenRect m = Clamped(list.back().monitor);
    const QZScreenRect w = Clamped(list.back().window);
    // With a monitor 0..1920 the inset runs from 30 to 1890, so a window up to 1860 wide can be
    // carried over.
    const long long insetLeft = static_cast<long long>(m.left) + kCarryInset;
    const long long insetTop = static_cast<long long>(m.top) + kCarryInset;
    const long long insetRight = static_cast<long long>(m.right) - kCarryInset;
    const long long insetBottom = static_cast<long long>(m.bottom) - kCarryInset;
    // A stored monitor too small for the window (a zero-size one included) cannot guide placement.
    if (insetLeft + size.width() > insetRight || insetTop + size.height() > insetBottom) return std::nullopt;
    // The axes are independent: a window may keep its distance to the left edge and its
    // proportional height on the screen.
    const std::optional<int> left =
        CarryAxis(w.left, w.right, m.left, m.right, insetLeft, insetRight, n.left, n.right, size.width());
    const std::optional<int> top =
        CarryAxis(w.top, w.bottom, m.top, m.bottom, insetTop, insetBottom, n.top, n.bottom, size.height());
    if (!left || !top) return std::nullopt;
    return QRect(*left, *top, size.width(), size.height());
}

// On a 1920x1040 area at 0,0 an 800x440 window goes to 560,200. A window larger than the area gets
// a negative share and starts before the area's edge.
QRect ZebCenterOnWorkArea(const QRect& workArea, QSize size) {
    const int left = workArea.x() + (workArea.width() - size.width()) / 2;
    const int top = workArea.y() + (workArea.height() - size.height()) / 3;
    return QRect(left, top, size.width(), size.height());
}

std::optional<QRect> ZebMonitorFromRect(const std::vector<QRect>& monitors, const QRect& area, bool nearest) {
    // An empty rectangle still names a place: the pixel at its top-left.
    const QRect rect(area.topLeft(), area.size().expandedTo(QSize(1, 1)));
    std::optional<QRect> best;
    long long bestOverlap = 0;
    for (const QRect& m : monitors) {
        const long long overlap = Overlap(m, rect);
        // Strictly greater, so of monitors with equal overlap the earlier one in the list wins,
        // and one without overlap is never chosen here.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = m;
        }
    }
    if (best || !nearest) return best;
    // Starts at the maximum so that the first monitor is taken; with no monitors the result stays
    // empty.
    long long bestDistance = LLONG_MAX;
    for (const QRect& m : monitors) {
        const long long distance = DistanceSquared(m, rect);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = m;
        }
    }
    return best;
}
