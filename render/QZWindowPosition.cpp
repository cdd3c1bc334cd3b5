#include "render/QZWindowPosition.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// How far inside the recorded monitor a window must fit for its place to be carried over.
constexpr int kCarryInset = 30;

void PutInt32(unsigned char* out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t GetInt32(const unsigned char* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

// One axis of the carry-over: the new start on the new monitor for a window of length `size`.
int CarryAxis(int windowStart, int windowEnd, int oldStart, int oldEnd, int insetStart, int insetEnd,
              int newStart, int newEnd, int size) {
  if (windowStart <= insetStart) return windowStart + (newStart - oldStart);
  if (windowEnd >= insetEnd) return newEnd - (oldEnd - windowEnd) - size;
  const int oldLength = oldEnd - oldStart;
  if (oldLength <= 0) return newStart;  // a corrupt record; unreachable after the fit test
  const float fraction = static_cast<float>(windowStart - oldStart) / static_cast<float>(oldLength);
  return newStart + static_cast<int>(static_cast<float>(newEnd - newStart) * fraction);
}

long long Overlap(const QRect& a, const QRect& b) {
  const long long w = std::min<long long>(a.x() + a.width(), b.x() + b.width()) - std::max(a.x(), b.x());
  const long long h = std::min<long long>(a.y() + a.height(), b.y() + b.height()) - std::max(a.y(), b.y());
  return w > 0 && h > 0 ? w * h : 0;
}

long long DistanceSquared(const QRect& a, const QRect& b) {
  auto gap = [](long long aStart, long long aEnd, long long bStart, long long bEnd) {
    if (aEnd <= bStart) return bStart - aEnd;
    if (bEnd <= aStart) return aStart - bEnd;
    return 0LL;
  };
  const long long dx = gap(a.x(), a.x() + a.width(), b.x(), b.x() + b.width());
  const long long dy = gap(a.y(), a.y() + a.height(), b.y(), b.y() + b.height());
  return dx * dx + dy * dy;
}

}  // namespace

QZScreenRect QZScreenRect::FromQRect(const QRect& rect) {
  return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

QRect QZScreenRect::ToQRect() const { return QRect(left, top, right - left, bottom - top); }

QZBuffer ZebSerializePositions(const std::vector<QZWindowPosition>& list) {
  QZBuffer bytes;
  if (list.empty()) return bytes;
  unsigned char* out = bytes.SetLength(static_cast<int>(list.size()) * kZebWindowPositionBytes);
  for (const QZWindowPosition& p : list) {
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
  std::erase_if(list, [&](const QZWindowPosition& p) { return p.monitor == key; });
  list.push_back({key, QZScreenRect::FromQRect(window)});
}

std::optional<QRect> ZebPlaceOnMonitor(const std::optional<QRect>& monitor,
                                       const std::vector<QZWindowPosition>& list, QSize size) {
  if (!monitor) return std::nullopt;
  const QZScreenRect n = QZScreenRect::FromQRect(*monitor);
  for (const QZWindowPosition& p : list) {
    if (p.monitor == n) return p.window.ToQRect();
  }
  if (list.empty()) return std::nullopt;
  const QZScreenRect m = list.back().monitor;
  const QZScreenRect w = list.back().window;
  const long long insetLeft = static_cast<long long>(m.left) + kCarryInset;
  const long long insetTop = static_cast<long long>(m.top) + kCarryInset;
  const long long insetRight = static_cast<long long>(m.right) - kCarryInset;
  const long long insetBottom = static_cast<long long>(m.bottom) - kCarryInset;
  // A stored monitor too small for the window (a zero-size one included) cannot guide placement.
  if (insetLeft + size.width() > insetRight || insetTop + size.height() > insetBottom) return std::nullopt;
  const int left = CarryAxis(w.left, w.right, m.left, m.right, static_cast<int>(insetLeft),
                             static_cast<int>(insetRight), n.left, n.right, size.width());
  const int top = CarryAxis(w.top, w.bottom, m.top, m.bottom, static_cast<int>(insetTop),
                            static_cast<int>(insetBottom), n.top, n.bottom, size.height());
  return QRect(left, top, size.width(), size.height());
}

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
    if (overlap > bestOverlap) {
      bestOverlap = overlap;
      best = m;
    }
  }
  if (best || !nearest) return best;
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
