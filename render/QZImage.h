#pragma once
// QZImage: the view of an image element and of every picture the engine shows itself (backdrop
// tiles, about-box pages, toolbar icons). It loads its picture when first needed from one of four
// sources (an engine resource by name, a file, a web or FTP address, or the desktop's icon of a
// file), recolours the decoded pixels once (colorize, HSL tinting and adjustment), keeps a copy scaled
// or tiled to the current frame size, and draws it with opacity, rotation about a registration point,
// a clip rectangle and a slide offset. Animated GIFs play on the window's scheduler while the view is
// in a window. Hit testing follows the picture's alpha unless the view tracks its rectangle.
//
// A source that cannot be read never throws: the failure is logged and the view shows the engine's
// "MISSING_IMAGE" picture (files and addresses) or nothing (resources and file icons); the failed
// attempt is remembered until the source or an effect changes or the image is reloaded.
//
// Ownership and thread as for every view: reference counted, user-interface thread only. A remote
// source is fetched on that thread while loading, for up to 20 seconds, and Slide blocks it for the
// slide's length.
#include <QImage>
#include <optional>
#include <vector>

#include "core/QZColor.h"
#include "core/QZEdgeRect.h"
#include "core/QZHSL.h"
#include "core/QZRef.h"
#include "core/ZebImageElementView.h"
#include "render/GIFAnimation.h"
#include "render/QZView.h"
#include "render/ZebAnimatedImage.h"

struct ZebDecodedImage;

class QZImage : public QZView, public ZebImageElementView, public ZebAnimatedImage {
public:
    static constexpr int kFillStretch = 0;
    static constexpr int kFillTile = 1;
    static constexpr int kTileTopLeft = 0;
    static constexpr int kTileBottomLeft = 1;
    static constexpr int kTileTopRight = 2;
    static constexpr int kTileBottomRight = 3;
    // Slide directions (they combine).
    static constexpr int kSlideUp = 0x1;
    static constexpr int kSlideDown = 0x2;
    static constexpr int kSlideLeft = 0x4;
    static constexpr int kSlideRight = 0x10;
    static constexpr int kSlideReset = 0x20;
    static constexpr int kSlideTenthMs = 100;
    // An unset registration coordinate (the centre, once the image is rotated).
    static constexpr int kRegistrationUnset = -1;
    // The picture shown for a file or address that cannot be read.
    static constexpr const char* kMissingImageResource = "MISSING_IMAGE";

    // A picture of the engine's own: no owner, no window.
    QZImage();
    QZImage(ZebObject* owner, QZWindow* window);

    // Each setter does nothing when the value is unchanged, unless it says otherwise.
    void SetSrc(const QZString& source) override;
    void SetResourceName(const QZString& name);
    void SetUseFileIcon(bool useFileIcon) override;
    void SetFillMode(int fillMode) override;
    void SetTileOrigin(int tileOrigin) override;
    // Left, top, right and bottom relative to the frame; all four -1: no clip.
    void SetClipRect(const QZEdgeRect& clip) override;
    void SetRotation(float degrees) override;
    void SetRegistrationPoint(int x, int y) override;
    // Sets or clears; always reloads.
    void SetColorize(const std::optional<QZColor>& color) override;
    // Hue into 0..360, saturation 0..100, lightness -100..100.
    void SetHSLTinting(const std::optional<QZHSL>& tint) override;
    // Hue -180..180, saturation and lightness -100..100; (0, 0, 0) is none.
    void SetHSLAdjustment(int hue, int saturation, int lightness) override;
    void SetContentOffset(int x, int y);

    const QZString& GetSrc() const override { return m_source; }
    const QZString& GetResourceName() const { return m_resourceName; }
    bool GetUseFileIcon() const override { return m_useFileIcon; }
    int GetFillMode() const override { return m_fillMode; }
    int GetTileOrigin() const override { return m_tileOrigin; }
    const QZEdgeRect& GetClipRect() const override { return m_clip; }
    bool HasClipRect() const;
    float GetRotation() const override { return m_rotation; }
    QPoint GetRegistrationPoint() const { return QPoint(m_registrationX, m_registrationY); }
    int GetRegistrationX() const override { return m_registrationX; }
    int GetRegistrationY() const override { return m_registrationY; }
    // False when colorize or tinting is off.
    bool GetColorize(QZColor& color) const override;
    bool GetHSLTinting(QZHSL& tint) const override;
    QZHSL GetHSLAdjustment() const override { return m_adjustment; }
    QPoint GetContentOffset() const { return m_contentOffset; }

    // Forgets the picture; loads it again at once (loadNow) or at the next layout or draw.
    void Reload(bool loadNow);
    // Slides the picture inside its frame by percent of the frame's size in the directions, over
    // tenths of a second (0: one tenth), easing in and out, rendering the window after every step;
    // kSlideReset puts it back at once.
    void Slide(int directions, int percent, int tenths);
    // Loads the picture unless it is loaded or was tried since the last change.
    void Load();
    // Stops the frame animation and forgets the picture and its scaled copy.
    void DropBitmaps();

    bool IsLoaded() const { return !m_frames.empty(); }
    // The loaded picture's size (also the "MISSING_IMAGE" picture's); (0, 0) when none.
    QSize GetBitmapSize() const;
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    int GetCurrentFrame() const { return m_currentFrame; }
    const std::vector<int>& GetFrameDelays() const { return m_frameDelays; }
    int GetLoopCount() const { return m_loopCount; }
    bool IsAnimating() const;
    // The picture as it is drawn at the frame's size (the loaded frame or the scaled copy); null
    // when nothing is drawn.
    const QImage* GetDrawnPicture();

    // The loaded picture's own size, for the element (loaded first when needed).
    int GetSourceWidth() override { return GetIntrinsicSize().width(); }
    int GetSourceHeight() override { return GetIntrinsicSize().height(); }

    // ZebAnimatedImage
    int GetCurrentFrameDelay() const override;
    bool NextFrame() override;

    // QZView
    QSize GetIntrinsicSize() override;
    bool HitTest(int x, int y) override;
    void OnWindowChanged(QZWindow* previous) override;
    QPoint GetPosition() override;
    void Draw(QPainter& painter) override;

protected:
    ~QZImage() override;

private:
    // Loaded from a file or address: the frames and their timing.
    void TakeFrames(ZebDecodedImage& decoded);
    void ApplyColorEffects(QImage& picture) const;
    void BuildScaledBitmap(int width, int height);
    void StartAnimation();
    void StopAnimation();
    // The centre of rotation in window coordinates.
    QPointF RotationCentre(const QRect& frame) const;
    // The clip rectangle in window coordinates.
    QRect ClipInWindow(const QRect& frame) const;

    QZString m_source;
    bool m_useFileIcon = false;
    QZString m_resourceName;
    float m_rotation = 0;
    // The decoded picture after its colour effects, one image per frame; empty until loaded.
    std::vector<QImage> m_frames;
    bool m_loadTried = false;
    QImage m_scaled;
    QSize m_intrinsicSize{0, 0};
    QPoint m_contentOffset{0, 0};
    int m_fillMode = kFillStretch;
    int m_tileOrigin = kTileTopLeft;
    QZEdgeRect m_clip{-1, -1, -1, -1};
    std::optional<QZColor> m_colorize;
    QZHSL m_adjustment;
    std::optional<QZHSL> m_tint;
    int m_registrationX = kRegistrationUnset;
    int m_registrationY = kRegistrationUnset;
    int m_currentFrame = 0;
    std::vector<int> m_frameDelays;
    int m_loopCount = 0;
    int m_loopsPlayed = 0;
    QZRef<GIFAnimation> m_animation;
};
