#pragma once
// ZebImageElementView: an image element's view as the widget core sees it - a picture from a file,
// an address or a file's icon, with its fill mode, tile origin, clip rectangle, rotation about a
// registration point and colour effects. Implemented by the rendering layer's image view; the
// image element forwards its properties to it.
// Codes: fill mode 0 stretch, 1 tile; tile origin 0 top left, 1 bottom left, 2 top right, 3 bottom
// right; a clip rectangle of four -1 edges clips nothing; a registration coordinate of -1 is the
// centre.
// Thread: the user-interface thread.
#include <optional>

#include "core/QZColor.h"
#include "core/QZEdgeRect.h"
#include "core/QZHSL.h"
#include "core/QZString.h"
#include "core/ZebElementView.h"

class ZebImageElementView : public virtual ZebElementView {
public:
    virtual const QZString& GetSrc() const = 0;
    virtual void SetSrc(const QZString& source) = 0;
    // The loaded picture's own size (loaded first when needed); 0 when there is none.
    virtual int GetSourceWidth() = 0;
    virtual int GetSourceHeight() = 0;
    virtual float GetRotation() const = 0;
    virtual void SetRotation(float degrees) = 0;
    virtual int GetRegistrationX() const = 0;
    virtual int GetRegistrationY() const = 0;
    virtual void SetRegistrationPoint(int x, int y) = 0;
    virtual bool GetUseFileIcon() const = 0;
    virtual void SetUseFileIcon(bool useFileIcon) = 0;
    virtual int GetFillMode() const = 0;
    virtual void SetFillMode(int fillMode) = 0;
    virtual int GetTileOrigin() const = 0;
    virtual void SetTileOrigin(int tileOrigin) = 0;
    // Left, top, right and bottom relative to the view's frame.
    virtual const QZEdgeRect& GetClipRect() const = 0;
    virtual void SetClipRect(const QZEdgeRect& clip) = 0;
    // False when there is no tint.
    virtual bool GetHSLTinting(QZHSL& tint) const = 0;
    virtual void SetHSLTinting(const std::optional<QZHSL>& tint) = 0;
    virtual QZHSL GetHSLAdjustment() const = 0;
    virtual void SetHSLAdjustment(int hue, int saturation, int lightness) = 0;
    // False when the picture is not colorized.
    virtual bool GetColorize(QZColor& color) const = 0;
    virtual void SetColorize(const std::optional<QZColor>& color) = 0;

protected:
    ZebImageElementView() = default;
    ~ZebImageElementView() override = default;
};
