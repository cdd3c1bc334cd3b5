#pragma once
// ZebObjView: the common part of the image, text and text-area elements, whose state lives in a
// view. It forwards the element's geometry, opacity, z-order, alignment, visibility, tooltip and
// tracking to the view, converting the element's alignment codes (1 left or top, 2 right or bottom,
// 3 centre) to the view's (0, 2, 1); and it moves the view into the widget window of the window
// element it is given. Visibility as the element reports it stays the element's own flag (true):
// hiding the element hides only its view.
// Without a view (the rendering layer is not installed) the element keeps its values itself.
// Ownership: the element holds one reference on its view; it is owned by the widget runtime.
// Thread: the user-interface thread.
#include "core/QZRef.h"
#include "core/ZebElementView.h"
#include "core/ZebViewElement.h"

class ZebObjView : public ZebViewElement {
public:
    ~ZebObjView() override;

    QZString GetTooltip() const override;
    void SetTooltip(const QZString& tooltip) override;
    int GetHOffset() const override;
    void SetHOffset(int hOffset) override;
    int GetVOffset() const override;
    void SetVOffset(int vOffset) override;
    int GetWidth() const override;
    void SetWidth(int width) override;
    int GetHeight() const override;
    void SetHeight(int height) override;
    int GetOpacity() const override;
    void SetOpacity(int opacity) override;
    int GetZOrder() const override;
    void SetZOrder(int zOrder) override;
    int GetHAlign() const override;
    void SetHAlign(int hAlign) override;
    int GetVAlign() const override;
    void SetVAlign(int vAlign) override;
    // Shows or hides the view; the element's own flag stays as it is. Returns the flag given.
    bool SetVisible(bool visible) override;
    int GetTracking() const override;
    void SetTracking(int tracking) override;

    // Whether the view itself is shown (the element's flag without a view).
    bool GetViewVisible() const;

    ZebWindowElement* GetParentWindow() const override { return m_window; }
    void SetParentWindow(ZebWindowElement* window) override;

    // The view's alignment for an element code: 2 the end, 3 the centre, anything else the start.
    static int ToViewAlign(int elementAlign) noexcept;
    // The element's code for a view alignment: 1 the centre (3), 2 the end (2), anything else 1.
    static int FromViewAlign(int viewAlign) noexcept;

protected:
    explicit ZebObjView(int kind);
    // Takes the view the factory made for this element (null allowed), once, from the constructor
    // of the kind of element.
    void AdoptView(QZRef<ZebElementView> view);

private:
    QZRef<ZebElementView> m_view;
    ZebWindowElement* m_window = nullptr;
};
