/*
 * Routes each property of an element to its view when there is one, and to the values in ZebObject
 * otherwise; the choice is made anew on every call. The view is held twice, as the counted
 * reference m_view and as the plain pointer in the base, and AdoptView and the destructor keep the
 * two in step. SetParentWindow carries the view from one widget window to another and records the
 * window element.
 */
#include "core/ZebObjView.h"

#include "core/ZebElementWindow.h"
#include "core/ZebWindowElement.h"

namespace {

constexpr int kViewAlignStart = 0;
constexpr int kViewAlignCenter = 1;
constexpr int kViewAlignEnd = 2;

}  // namespace

ZebObjView::ZebObjView(int kind) { SetKind(kind); }

void ZebObjView::AdoptView(QZRef<ZebElementView> view) {
    // A replaced view may live on through other references, so its link back to this element is
    // cut before ours is dropped. Adopting the same view again keeps the link.
    if (m_view && m_view.Get() != view.Get()) m_view->ForgetOwner();
    m_view = std::move(view);
    SetView(m_view.Get());
}

ZebObjView::~ZebObjView() {
    // Detaches the view from its widget window. This must come while m_view is still set, because
    // SetParentWindow skips the detaching without a view.
    SetParentWindow(nullptr);
    // A handler may drop the element while its view is still delivering the input that ran it.
    if (m_view) m_view->ForgetOwner();
    // Clears the plain pointer in the base before m_view gives up its reference after this body.
    SetView(nullptr);
}

// Serves both directions, since bottom shares code 2 with right and the vertical centre shares 3
// with the horizontal one.
int ZebObjView::ToViewAlign(int elementAlign) noexcept {
    switch (elementAlign) {
        case kAlignRight:
            return kViewAlignEnd;
        case kAlignCenter:
            return kViewAlignCenter;
        default:
            return kViewAlignStart;
    }
}

// Reverses ToViewAlign for the three known codes. An unknown element code does not survive the
// round trip: 7 is stored in the view as 0 and reads back as 1.
int ZebObjView::FromViewAlign(int viewAlign) noexcept {
    switch (viewAlign) {
        case kViewAlignCenter:
            return kAlignCenter;
        case kViewAlignEnd:
            return kAlignRight;
        default:
            return kAlignLeft;
    }
}

// Detaches from the old widget window before attaching to the new one, so the view is not in both.
// Passing the current window detaches and attaches again; null only detaches.
void ZebObjView::SetParentWindow(ZebWindowElement* window) {
    if (m_view) {
        if (m_window != nullptr) {
            if (ZebElementWindow* widgetWindow = m_window->GetWidgetWindow())
                widgetWindow->DetachView(*m_view);
        }
        if (window != nullptr) {
            if (ZebElementWindow* widgetWindow = window->GetWidgetWindow()) widgetWindow->AttachView(*m_view);
        }
    }
    // Not owned, and used again by the next call and by the destructor, so the window element must
    // stay alive until this is changed or cleared.
    m_window = window;
}

QZString ZebObjView::GetTooltip() const { return m_view ? m_view->GetTooltip() : ZebObject::GetTooltip(); }

void ZebObjView::SetTooltip(const QZString& tooltip) {
    if (m_view) {
        m_view->SetTooltip(tooltip);
    } else {
        ZebObject::SetTooltip(tooltip);
    }
}

int ZebObjView::GetHOffset() const { return m_view ? m_view->GetHOffset() : ZebObject::GetHOffset(); }

void ZebObjView::SetHOffset(int hOffset) {
    if (m_view) {
        // The view takes both offsets in one call, so the vertical one is read back and passed
        // along unchanged.
        m_view->SetPosition(hOffset, m_view->GetVOffset());
    } else {
        ZebObject::SetHOffset(hOffset);
    }
}

int ZebObjView::GetVOffset() const { return m_view ? m_view->GetVOffset() : ZebObject::GetVOffset(); }

void ZebObjView::SetVOffset(int vOffset) {
    if (m_view) {
        m_view->SetPosition(m_view->GetHOffset(), vOffset);
    } else {
        ZebObject::SetVOffset(vOffset);
    }
}

int ZebObjView::GetWidth() const { return m_view ? m_view->GetWidth() : ZebObject::GetWidth(); }

void ZebObjView::SetWidth(int width) {
    if (m_view) {
        m_view->SetWidth(width);
    } else {
        ZebObject::SetWidth(width);
    }
}

int ZebObjView::GetHeight() const { return m_view ? m_view->GetHeight() : ZebObject::GetHeight(); }

void ZebObjView::SetHeight(int height) {
    if (m_view) {
        m_view->SetHeight(height);
    } else {
        ZebObject::SetHeight(height);
    }
}

int ZebObjView::GetOpacity() const { return m_view ? m_view->GetOpacity() : ZebObject::GetOpacity(); }

void ZebObjView::SetOpacity(int opacity) {
    if (m_view) {
        // The value goes to the view as given; the clamp to 0..255 belongs to the base branch.
        m_view->SetOpacity(opacity);
    } else {
        ZebObject::SetOpacity(opacity);
    }
}

int ZebObjView::GetZOrder() const { return m_view ? m_view->GetZOrder() : ZebObject::GetZOrder(); }

void ZebObjView::SetZOrder(int zOrder) {
    if (m_view) {
        m_view->SetZOrder(zOrder);
    } else {
        ZebObject::SetZOrder(zOrder);
    }
}

int ZebObjView::GetHAlign() const {
    return m_view ? FromViewAlign(m_view->GetHAlign()) : ZebObject::GetHAlign();
}

void ZebObjView::SetHAlign(int hAlign) {
    if (m_view) {
        m_view->SetHAlign(ToViewAlign(hAlign));
    } else {
        ZebObject::SetHAlign(hAlign);
    }
}

int ZebObjView::GetVAlign() const {
    return m_view ? FromViewAlign(m_view->GetVAlign()) : ZebObject::GetVAlign();
}

void ZebObjView::SetVAlign(int vAlign) {
    if (m_view) {
        m_view->SetVAlign(ToViewAlign(vAlign));
    } else {
        ZebObject::SetVAlign(vAlign);
    }
}

bool ZebObjView::SetVisible(bool visible) {
    if (m_view) {
        m_view->SetVisible(visible);
        // This is the argument, not the element's flag: after hiding, the call returns false while
        // GetVisible still gives true.
        return visible;
    }
    return ZebObject::SetVisible(visible);
}

bool ZebObjView::GetViewVisible() const { return m_view ? m_view->IsVisible() : ZebObject::GetVisible(); }

int ZebObjView::GetTracking() const { return m_view ? m_view->GetTracking() : ZebObject::GetTracking(); }

void ZebObjView::SetTracking(int tracking) {
    if (m_view) {
        m_view->SetTracking(tracking);
    } else {
        ZebObject::SetTracking(tracking);
    }
}
