// QZImage: drawing, the scaled or tiled copy, hit testing and the slide.
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstdint>

#include "core/ZebLog.h"
#include "render/QZImage.h"
#include "render/QZWindow.h"
#include "render/SlideAnimation.h"
#include "render/ZebDrawingLimits.h"

namespace {

// What the log reports when a picture cannot be drawn: an invalid parameter, the missing copy.
constexpr int kDrawStatusInvalidParameter = 2;

// Does nothing for an image that has no window. Slide calls it after a reset and also hands it to
// the animation as the redraw step.
void RenderWindowOf(QZImage& image) {
    if (QZWindow* window = image.GetWindow()) window->RenderIfDirty();
}

void ApplyOffset(QZImage& image, int x, int y) { image.SetContentOffset(x, y); }

}  // namespace

// The registration point counts from the frame's top-left corner, so the pivot moves with the
// widget. Draw and HitTest both take it from here and must keep agreeing, or presses would miss
// the turned picture.
QPointF QZImage::RotationCentre(const QRect& frame) const {
    return QPointF(frame.left() + m_registrationX, frame.top() + m_registrationY);
}

QRect QZImage::ClipInWindow(const QRect& frame) const {
    // The edges are the widget's own numbers, any int: worked out in 64 bits, and only the part over
    // the frame is kept (the picture never leaves its frame), so the result fits a QRect.
    const std::int64_t frameLeft = frame.left();
    const std::int64_t frameTop = frame.top();
    const std::int64_t left = std::max(frameLeft + m_clip.left, frameLeft);
    const std::int64_t top = std::max(frameTop + m_clip.top, frameTop);
    const std::int64_t right = std::min(frameLeft + m_clip.right, frameLeft + frame.width());
    const std::int64_t bottom = std::min(frameTop + m_clip.bottom, frameTop + frame.height());
    // With a frame at left 10, width 100, and a clip from 20 to 300, left is 30 and right is
    // min(310, 110) = 110, so 80 columns remain. A clip wholly outside the frame gives an empty
    // rectangle, which contains no point.
    if (right <= left || bottom <= top) return QRect();
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

// Drops the old copy first, so every early return leaves m_scaled null, which GetDrawnPicture
// reports as no picture. m_currentFrame must be a valid index into m_frames.
void QZImage::BuildScaledBitmap(int width, int height) {
    m_scaled = QImage();
    // A copy larger than drawing allocates is not made: the view then draws nothing.
    if (m_frames.empty() || !ZebIsDrawableSize(QSize(width, height))) return;
    const QImage& picture = m_frames[static_cast<std::size_t>(m_currentFrame)];
    if (picture.isNull()) return;
    if (m_fillMode == kFillTile) {
        QImage copy(width, height, QImage::Format_ARGB32_Premultiplied);
        if (copy.isNull()) return;
        copy.fill(Qt::transparent);
        // One tile meets the chosen corner exactly.
        const bool right = m_tileOrigin == kTileTopRight || m_tileOrigin == kTileBottomRight;
        const bool bottom = m_tileOrigin == kTileBottomLeft || m_tileOrigin == kTileBottomRight;
        // A width of 250 with tiles 100 wide gives x = 50: tiles start at 50 and 150, the last
        // ends exactly at 250, and the repeating brush fills columns 0 to 49 with the end of
        // another tile.
        const int x =
            right ? static_cast<int>(static_cast<unsigned>(width) % static_cast<unsigned>(picture.width()))
                  : 0;
        const int y =
            bottom ? static_cast<int>(static_cast<unsigned>(height) % static_cast<unsigned>(picture.height()))
                   : 0;
        QBrush tiles(picture);
        tiles.setTransform(QTransform::fromTranslate(x, y));
        {
            // The inner block ends the painter before the copy it paints on is moved away.
            QPainter painter(&copy);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(copy.rect(), tiles);
        }
        m_scaled = std::move(copy);
    } else if (picture.size() == QSize(1, 1)) {
        // A single pixel is one flat colour, so no scaling is needed. Its raw 32-bit value is
        // written unchanged, so the frame must hold premultiplied ARGB32 as the copy does.
        QImage copy(width, height, QImage::Format_ARGB32_Premultiplied);
        if (copy.isNull()) return;
        copy.fill(*reinterpret_cast<const QRgb*>(picture.constScanLine(0)));
        m_scaled = std::move(copy);
    } else {
        m_scaled = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
}

// The pointer refers to a stored frame or to m_scaled, so it holds only until either is replaced.
// The copy is reused on size alone: a new frame, fill mode or tile origin shows only once m_scaled
// has been cleared.
const QImage* QZImage::GetDrawnPicture() {
    if (m_frames.empty()) return nullptr;
    const QSize size = GetFrame().size();
    if (size.width() <= 0 || size.height() <= 0) return nullptr;
    if (size == m_intrinsicSize) return &m_frames[static_cast<std::size_t>(m_currentFrame)];
    if (m_scaled.isNull() || m_scaled.size() != size) BuildScaledBitmap(size.width(), size.height());
    return m_scaled.isNull() ? nullptr : &m_scaled;
}

// Opacity, transform, render hint and clip stay changed on the painter, so a caller that goes on
// drawing with it has to save and restore its state.
void QZImage::Draw(QPainter& painter) {
    Load();
    if (m_frames.empty()) return;
    const QRect frame = GetFrame();
    if (frame.width() <= 0 || frame.height() <= 0) return;
    const QImage* picture = GetDrawnPicture();
    if (picture == nullptr) {
        ZebLogError("Gdiplus::DrawImage call for image: '%s' failed!", Describe().c_str());
        ZebLogError("    Status: %d", kDrawStatusInvalidParameter);
        return;
    }
    painter.setOpacity(GetOpacity() / 255.0);
    if (m_rotation != 0) {
        const QPointF centre = RotationCentre(frame);
        // Qt applies the last of these steps first: the centre goes to the origin, the picture
        // turns, then it moves back. Clips set afterwards turn along with the picture.
        painter.translate(centre);
        painter.rotate(m_rotation);
        painter.translate(-centre);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    QPoint destination = frame.topLeft();
    if (!m_contentOffset.isNull()) {
        // The picture slides inside its frame.
        painter.setClipRect(frame, Qt::IntersectClip);
        destination += m_contentOffset;
    }
    if (HasClipRect()) {
        painter.setClipRect(ClipInWindow(frame), Qt::IntersectClip);
    }
    painter.drawImage(destination, *picture);
}

bool QZImage::HitTest(int x, int y) {
    if (m_frames.empty() || !IsVisible() || GetOpacity() <= 0) return false;
    const QRect frame = GetFrame();
    QRect area = frame;
    // With an offset of 30 to the right, the frame's first 30 columns show no picture and cannot
    // be hit.
    if (!m_contentOffset.isNull()) area &= frame.translated(m_contentOffset);
    QPoint point(x, y);
    if (m_rotation != 0) {
        const QPointF centre = RotationCentre(frame);
        QTransform rotation;
        rotation.translate(centre.x(), centre.y());
        rotation.rotate(m_rotation);
        rotation.translate(-centre.x(), -centre.y());
        // Turning the point back lets the later tests use the unrotated frame. With 90 degrees
        // about (50, 50), a press at (50, 90) becomes (90, 50).
        point = rotation.inverted().map(point);
    }
    if (!area.contains(point)) return false;
    if (HasClipRect() && !ClipInWindow(frame).contains(point)) return false;
    // Rectangle tracking stops here, so transparent pixels count as hits too.
    if (GetTracking() == kTrackRectangle) return true;
    // The pixel under the point as drawn, the slide offset included.
    const QImage* picture = GetDrawnPicture();
    const QPoint local = point - frame.topLeft() - m_contentOffset;
    if (picture == nullptr || !picture->valid(local)) return false;
    return qAlpha(picture->pixel(local)) > 0;
}

// A reset outranks every other direction bit. Distances are percentages of the cached size, added
// to the present offset.
void QZImage::Slide(int directions, int percent, int tenths) {
    if ((directions & kSlideReset) != 0) {
        SetContentOffset(0, 0);
        RenderWindowOf(*this);
        return;
    }
    if ((directions & (kSlideUp | kSlideDown | kSlideLeft | kSlideRight)) == 0) return;
    const QSize size = GetCachedSize();
    const float fraction = static_cast<float>(percent) / 100.0f;
    // The cast drops the fraction: 50 percent of a width of 75 moves 37 pixels.
    const int dx = static_cast<int>(fraction * static_cast<float>(size.width()));
    const int dy = static_cast<int>(fraction * static_cast<float>(size.height()));
    // An axis without a direction bit heads for 0, so a slide left also takes a vertical offset
    // back to 0. With opposite bits set, right and down win because they are written last.
    QPoint target(0, 0);
    if ((directions & kSlideLeft) != 0) target.setX(m_contentOffset.x() - dx);
    if ((directions & kSlideRight) != 0) target.setX(m_contentOffset.x() + dx);
    if ((directions & kSlideUp) != 0) target.setY(m_contentOffset.y() - dy);
    if ((directions & kSlideDown) != 0) target.setY(m_contentOffset.y() + dy);
    if (GetOpacity() > 0 && IsVisible()) {
        // A duration of zero tenths counts as one.
        const int duration = (tenths == 0 ? 1 : tenths) * kSlideTenthMs;
        SlideAnimation<QZImage> slide(m_contentOffset.x(), m_contentOffset.y(), target.x(), target.y(), *this,
                                      duration, kZebEaseInOut, &RenderWindowOf, &ApplyOffset);
        slide.Run();
    } else {
        // Unseen: the offset changes without a redraw.
        m_contentOffset = target;
    }
}
