#pragma once
// ZebElementView: the view of an element as the widget core sees it - something counted that the
// element's window draws, with the geometry, opacity, visibility, alignment and hit-test mode the
// view elements forward to it. The rendering layer's views implement it, so an element drives its
// view without naming the layer that draws it. The kinds of view add their own operations in
// interfaces that derive from this one (virtually, as the rendering layer's view classes implement
// this interface once, in their common base).
//
// Codes are the view's own: alignments 0 start (left or top), 1 centre, 2 end (right or bottom);
// tracking 1 the rectangle, anything else the pixels. Positions and sizes are -1 when not set; a
// size read back is the explicit one, or the natural size where it is -1.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebElementView {
public:
    ZebElementView(const ZebElementView&) = delete;
    ZebElementView& operator=(const ZebElementView&) = delete;

    virtual void AddRef() = 0;
    // Drops one reference; the last one destroys the view.
    virtual void Release() = 0;

    virtual const QZString& GetTooltip() const = 0;
    virtual void SetTooltip(const QZString& tooltip) = 0;
    // The offsets the element gave (-1 when unset).
    virtual int GetHOffset() const = 0;
    virtual int GetVOffset() const = 0;
    virtual void SetPosition(int hOffset, int vOffset) = 0;
    virtual int GetWidth() = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetHeight() = 0;
    virtual void SetHeight(int height) = 0;
    // 0 to 255.
    virtual int GetOpacity() const = 0;
    virtual void SetOpacity(int opacity) = 0;
    // Setting it re-sorts the view among its siblings.
    virtual int GetZOrder() const = 0;
    virtual void SetZOrder(int zOrder) = 0;
    virtual int GetHAlign() const = 0;
    virtual void SetHAlign(int align) = 0;
    virtual int GetVAlign() const = 0;
    virtual void SetVAlign(int align) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual int GetTracking() const = 0;
    virtual void SetTracking(int tracking) = 0;
    // The element the view stands for is going. Whoever still holds the view (input it is in the
    // middle of delivering, say) may use it on, but it must never reach that element again.
    virtual void ForgetOwner() = 0;

protected:
    ZebElementView() = default;
    // Only Release destroys a view.
    virtual ~ZebElementView() = default;
};
