// QZImage: settings, loading and the frame animation. Drawing, the scaled copy, hit testing and the
// slide are in QZImageDraw.cpp.
#include "render/QZImage.h"

#include <algorithm>
#include <cmath>

#include "core/ZebLog.h"
#include "render/QZWindow.h"
#include "render/ZebImageEffects.h"
#include "render/ZebImageSources.h"

namespace {

// A tint's hue as the engine keeps it: negative hues wrap into 0..359, hues above 360 into 1..360.
int WrapTintHue(int hue) {
    if (hue < 0) return ((hue % 360) + 360) % 360;
    if (hue > 360) return ((hue - 361) % 360) + 1;
    return hue;
}

}  // namespace

QZImage::QZImage() = default;

QZImage::QZImage(ZebObject* owner, QZWindow* window) : QZView(owner, window) {}

QZImage::~QZImage() { DropBitmaps(); }

void QZImage::SetSrc(const QZString& source) {
    if (source == m_source) return;
    DropBitmaps();
    m_source = source;
    MarkSizeChanged();
    SetNeedsDisplay(true);
}

void QZImage::SetResourceName(const QZString& name) {
    if (name == m_resourceName) return;
    DropBitmaps();
    m_resourceName = name;
    MarkSizeChanged();
    SetNeedsDisplay(true);
}

void QZImage::SetUseFileIcon(bool useFileIcon) {
    if (useFileIcon == m_useFileIcon) return;
    DropBitmaps();
    m_useFileIcon = useFileIcon;
    MarkSizeChanged();
    SetNeedsDisplay(true);
}

void QZImage::SetFillMode(int fillMode) {
    if (fillMode == m_fillMode) return;
    m_fillMode = fillMode;
    m_scaled = QImage();
    SetNeedsDisplay(true);
}

void QZImage::SetTileOrigin(int tileOrigin) {
    if (tileOrigin == m_tileOrigin) return;
    m_tileOrigin = tileOrigin;
    m_scaled = QImage();
    if (m_fillMode == kFillTile) SetNeedsDisplay(true);
}

void QZImage::SetClipRect(const QZEdgeRect& clip) {
    if (clip == m_clip) return;
    m_clip = clip;
    SetNeedsDisplay(true);
}

bool QZImage::HasClipRect() const { return m_clip != QZEdgeRect{-1, -1, -1, -1}; }

void QZImage::SetRotation(float degrees) {
    // An angle that is no number (a description's "nan", or a value past the float range) turns
    // nothing, as a script's does; the drawing and the hit test could not work with it.
    if (!std::isfinite(degrees)) degrees = 0;
    if (degrees == m_rotation) return;
    m_rotation = degrees;
    // The position depends on the rotation through the registration point.
    MarkLayoutChanged();
    SetNeedsDisplay(true);
}

void QZImage::SetRegistrationPoint(int x, int y) {
    if (x == m_registrationX && y == m_registrationY) return;
    m_registrationX = x;
    m_registrationY = y;
    MarkLayoutChanged();
    SetNeedsDisplay(true);
}

void QZImage::SetColorize(const std::optional<QZColor>& color) {
    m_colorize = color;
    DropBitmaps();
    SetNeedsDisplay(true);
}

bool QZImage::GetColorize(QZColor& color) const {
    if (!m_colorize) return false;
    color = *m_colorize;
    return true;
}

void QZImage::SetHSLTinting(const std::optional<QZHSL>& tint) {
    if ((tint && m_tint && *tint == *m_tint) || (!tint && !m_tint)) return;
    if (tint) {
        m_tint = QZHSL{WrapTintHue(tint->hue), std::clamp(tint->saturation, 0, 100),
                       std::clamp(tint->lightness, -100, 100)};
    } else {
        m_tint.reset();
    }
    DropBitmaps();
    SetNeedsDisplay(true);
}

bool QZImage::GetHSLTinting(QZHSL& tint) const {
    if (!m_tint) return false;
    tint = *m_tint;
    return true;
}

void QZImage::SetHSLAdjustment(int hue, int saturation, int lightness) {
    const QZHSL adjustment{std::clamp(hue, -180, 180), std::clamp(saturation, -100, 100),
                           std::clamp(lightness, -100, 100)};
    if (adjustment == m_adjustment) return;
    m_adjustment = adjustment;
    DropBitmaps();
    SetNeedsDisplay(true);
}

void QZImage::SetContentOffset(int x, int y) {
    if (QPoint(x, y) == m_contentOffset) return;
    m_contentOffset = QPoint(x, y);
    SetNeedsDisplay(true);
}

void QZImage::Reload(bool loadNow) {
    MarkSizeChanged();
    DropBitmaps();
    if (loadNow) {
        Load();
    } else {
        SetNeedsDisplay(true);
    }
}

QSize QZImage::GetBitmapSize() const { return m_frames.empty() ? QSize(0, 0) : m_frames.front().size(); }

bool QZImage::IsAnimating() const {
    return m_animation && m_animation->IsActive() && !m_animation->IsFinished();
}

void QZImage::DropBitmaps() {
    StopAnimation();
    m_frames.clear();
    m_scaled = QImage();
    m_loadTried = false;
    m_currentFrame = 0;
    m_frameDelays.clear();
    m_loopCount = 0;
    m_loopsPlayed = 0;
}

void QZImage::ApplyColorEffects(QImage& picture) const {
    ZebImageEffects effects;
    effects.colorize = m_colorize;
    effects.tint = m_tint;
    effects.adjustment = m_adjustment;
    if (!ZebApplyImageEffects(picture, effects)) picture = QImage();
}

void QZImage::Load() {
    if (m_loadTried || (m_resourceName.IsEmpty() && m_source.IsEmpty())) return;
    m_loadTried = true;
    m_intrinsicSize = QSize(0, 0);
    std::vector<QImage> frames;
    if (!m_resourceName.IsEmpty()) {
        QImage picture = ZebLoadPngResource(m_resourceName);
        if (picture.isNull()) {
            ZebLogError("QZImage: Can't create image from resource \"%s\"", m_resourceName.c_str());
        } else {
            m_intrinsicSize = picture.size();
            frames.push_back(std::move(picture));
        }
    } else if (!m_useFileIcon) {
        ZebDecodedImage decoded;
        if (ZebFetchImageFile(m_source, decoded)) {
            m_intrinsicSize = decoded.frames.front().size();
            TakeFrames(decoded);
            frames = std::move(decoded.frames);
        } else {
            // Shown only where the view has a size of its own: the natural size stays 0 x 0.
            QImage missing = ZebLoadPngResource(QZString(kMissingImageResource));
            if (!missing.isNull()) frames.push_back(std::move(missing));
            ZebLogError("QZImage: Can't load image \"%s\"", m_source.c_str());
        }
    } else {
        QImage icon;
        switch (ZebLoadFileIcon(m_source, icon)) {
            case ZebFileIconResult::kOk:
                m_intrinsicSize = icon.size();
                frames.push_back(std::move(icon));
                break;
            case ZebFileIconResult::kNoIcon:
                ZebLogError("QZImage: Can't load file icon from \"%s\"", m_source.c_str());
                break;
            case ZebFileIconResult::kNoImage:
                ZebLogError("QZImage: Can't create icon image for \"%s\"", m_source.c_str());
                break;
        }
    }
    for (QImage& frame : frames) {
        ApplyColorEffects(frame);
        if (frame.isNull()) {
            // No memory for the recoloured picture: nothing is shown rather than a part of it.
            frames.clear();
            m_intrinsicSize = QSize(0, 0);
            break;
        }
    }
    m_frames = std::move(frames);
    if (m_frames.size() >= 2 && GetWindow() != nullptr) StartAnimation();
}

void QZImage::TakeFrames(ZebDecodedImage& decoded) {
    m_currentFrame = 0;
    if (decoded.frames.size() < 2) {
        m_frameDelays.clear();
        m_loopCount = 0;
        return;
    }
    m_frameDelays = std::move(decoded.delays);
    m_loopCount = decoded.loopCount;
    m_loopsPlayed = 1;
}

QSize QZImage::GetIntrinsicSize() {
    Load();
    return m_intrinsicSize;
}

QPoint QZImage::GetPosition() {
    const QPoint base = QZView::GetPosition();
    if (m_rotation != 0) {
        const QSize size = GetCachedSize();
        if (m_registrationX == kRegistrationUnset) m_registrationX = size.width() / 2;
        if (m_registrationY == kRegistrationUnset) m_registrationY = size.height() / 2;
    }
    if (m_registrationX == kRegistrationUnset && m_registrationY == kRegistrationUnset) return base;
    // The offsets name where the registration point lies in the window. Once either coordinate is
    // set both count, an unset one with its -1: widgets were laid out against that.
    return base - QPoint(m_registrationX, m_registrationY);
}

void QZImage::OnWindowChanged(QZWindow* previous) {
    if (previous != nullptr && m_animation) StopAnimation();
    if (GetWindow() != nullptr && m_frames.size() >= 2) StartAnimation();
}

void QZImage::StartAnimation() {
    StopAnimation();
    QZWindow* window = GetWindow();
    if (window == nullptr) return;
    m_animation = QZRef<GIFAnimation>::Make(*this);
    window->AddAnimation(m_animation.Get());
}

void QZImage::StopAnimation() {
    if (!m_animation) return;
    // The scheduler drops an inactive animation at its next tick; until then it must not reach here.
    m_animation->SetActive(false);
    m_animation->Forget();
    m_animation.Reset();
}

int QZImage::GetCurrentFrameDelay() const {
    if (m_currentFrame < 0 || static_cast<std::size_t>(m_currentFrame) >= m_frameDelays.size()) return -1;
    return m_frameDelays[static_cast<std::size_t>(m_currentFrame)];
}

bool QZImage::NextFrame() {
    const int count = static_cast<int>(m_frames.size());
    if (count < 2) return false;
    int next = m_currentFrame + 1;
    if (next >= count) {
        // Counted up to the loop count and no further, so an animation started again after it ended
        // (the view put into another window) stops at once rather than looping for ever.
        if (m_loopCount > 0 && m_loopsPlayed++ >= m_loopCount) return false;
        next = 0;
    }
    m_currentFrame = next;
    m_scaled = QImage();
    SetNeedsDisplay(true);
    return true;
}
