#include "render/QZView.h"

#include <QPainter>
#include <algorithm>

#include "core/ZebObject.h"
#include "render/FadeAnimation.h"
#include "render/MoveAnimation.h"
#include "render/QZViewRef.h"
#include "render/QZWindow.h"
#include "render/ZebElementEvents.h"

namespace {

// Event names of the views' elements, built once.
struct EventNames {
    QZString mouseDown{"onMouseDown"};
    QZString mouseUp{"onMouseUp"};
    QZString mouseMove{"onMouseMove"};
    QZString mouseEnter{"onMouseEnter"};
    QZString mouseExit{"onMouseExit"};
    QZString multiClick{"onMultiClick"};
    QZString dragEnter{"onDragEnter"};
    QZString dragExit{"onDragExit"};
    QZString dragDrop{"onDragDrop"};
};

const EventNames& Names() {
    static const EventNames names;
    return names;
}

void RenderWindowOf(QZView& view) {
    if (QZWindow* window = view.GetWindow()) window->RenderIfDirty();
}

// The origin of one axis for an alignment: an explicit offset names the aligned point; an unset
// one (-1) the window's start, centre or end.
int AlignAxis(int offset, int align, int windowLength, bool hasWindow, int length) {
    switch (align) {
        case QZView::kAlignCenter:
            if (offset == -1 && hasWindow) offset = windowLength / 2;
            return offset - length / 2;
        case QZView::kAlignEnd:
            if (offset == -1 && hasWindow) offset = windowLength;
            return offset - length;
        default:
            return offset == -1 ? 0 : offset;
    }
}

}  // namespace

QZView::QZView() = default;

QZView::QZView(ZebObject* owner, QZWindow* window) : owner_(owner), window_(window) {
    if (window_ != nullptr) MarkForDisplay();
}

QZView::~QZView() {
    mouseCaptured_ = false;
    // Detach every subview before dropping the list's reference, so none is left pointing here.
    std::vector<QZView*> subviews;
    subviews.swap(subviews_);
    for (QZView* view : subviews) {
        view->superview_ = nullptr;
        view->TakeWindow(nullptr);
        view->Release();
    }
}

void QZView::TakeWindow(QZWindow* window) {
    if (window_ != window) {
        QZWindow* previous = window_;
        window_ = window;
        OnWindowChanged(previous);
    }
    for (QZView* view : std::vector<QZView*>(subviews_)) {
        const QZViewRef hold(view);
        view->TakeWindow(window);
    }
}

void QZView::Release() {
    if (--refCount_ == 0) delete this;
}

QSize QZView::GetIntrinsicSize() { return QSize(0, 0); }

void QZView::UpdateLayout() {
    if (!layoutDirty_) return;
    const QPoint position = GetPosition();
    const QSize size = GetCachedSize();
    int windowWidth = 0;
    int windowHeight = 0;
    if (window_ != nullptr) {
        const QRect rect = window_->GetWindowRect();
        windowWidth = rect.width();
        windowHeight = rect.height();
    }
    const bool hasWindow = window_ != nullptr;
    const int x = AlignAxis(position.x(), hAlign_, windowWidth, hasWindow, size.width());
    const int y = AlignAxis(position.y(), vAlign_, windowHeight, hasWindow, size.height());
    frameLeft_ = x;
    frameTop_ = y;
    frameRight_ = x + size.width();
    frameBottom_ = y + size.height();
    layoutDirty_ = false;
}

bool QZView::OwnerHasAction(const QZString& trigger) const {
    return owner_ != nullptr && owner_->HasAction(trigger);
}

bool QZView::WantsMouseEvents() const {
    const EventNames& n = Names();
    return OwnerHasAction(n.mouseDown) || OwnerHasAction(n.mouseUp) || OwnerHasAction(n.mouseMove);
}

bool QZView::WantsEnterExit() const {
    return OwnerHasAction(Names().mouseEnter) || OwnerHasAction(Names().mouseExit);
}

bool QZView::WantsMultiClick() const { return OwnerHasAction(Names().multiClick); }

bool QZView::WantsDragEvents() const {
    const EventNames& n = Names();
    return OwnerHasAction(n.dragEnter) || OwnerHasAction(n.dragExit) || OwnerHasAction(n.dragDrop);
}

bool QZView::HitTest(int, int) { return false; }

void QZView::Trigger(const QZString& event) {
    if (owner_ != nullptr) ZebGetElementEvents().TriggerEvent(owner_, event, true);
}

bool QZView::OnMouseDown(int, int) {
    if (!WantsMouseEvents()) return false;
    // The pointer stays with the window that took the press (the window system's implicit grab)
    // until the release; the flag records that this view holds it.
    mouseCaptured_ = true;
    Trigger(Names().mouseDown);
    return true;
}

void QZView::OnMouseUp(int, int) {
    mouseCaptured_ = false;
    Trigger(Names().mouseUp);
}

void QZView::OnMouseMove(int, int) { Trigger(Names().mouseMove); }

bool QZView::OnMultiClick(int, int, int) {
    Trigger(Names().multiClick);
    return true;
}

void QZView::OnMouseEnter() { Trigger(Names().mouseEnter); }

void QZView::OnMouseExit() { Trigger(Names().mouseExit); }

bool QZView::OnKeyDown(const ZebKeyMessage&) { return false; }
bool QZView::OnKeyPress(const ZebKeyMessage&) { return false; }
bool QZView::OnKeyUp(const ZebKeyMessage&) { return false; }

bool QZView::UpdateCursor() {
    if (!WantsMouseEvents()) return false;
    if (window_ != nullptr) window_->SetCursorShape(Qt::PointingHandCursor);
    return true;
}

void QZView::OnDragEnter(const QMimeData*, Qt::KeyboardModifiers, int, int, int& effect) {
    if (!WantsDragEvents()) return;
    Trigger(Names().dragEnter);
    effect = kDropEffectCopy;
}

void QZView::OnDragOver(const QMimeData*, Qt::KeyboardModifiers, int, int, int& effect) {
    if (WantsDragEvents()) effect = kDropEffectCopy;
}

void QZView::OnDragExit() {
    if (WantsDragEvents()) Trigger(Names().dragExit);
}

void QZView::OnDragDrop(const QMimeData*, Qt::KeyboardModifiers, int, int, int& effect) {
    if (!WantsDragEvents()) return;
    Trigger(Names().dragDrop);
    effect = kDropEffectCopy;
}

QZString QZView::Describe() const {
    if (owner_ != nullptr) return owner_->GetName();
    return QZString::Format("QZView %p", static_cast<const void*>(this));
}

bool QZView::FadeTo(int from, int to, int milliseconds) {
    FadeAnimation<QZView> fade(
        from, to, *this, milliseconds, kZebEaseLinear,
        [](QZView& view, int value) { view.SetOpacity(value); }, &RenderWindowOf);
    fade.Run();
    RenderWindowOf(*this);
    return true;
}

void QZView::MoveTo(int x, int y, int milliseconds) {
    if (opacity_ <= 0 || !visible_) {
        SetPosition(QPoint(x, y));
        return;
    }
    MoveAnimation<QZView> move(
        hOffset_, vOffset_, x, y, *this, milliseconds, kZebEaseInOut,
        [](QZView& view, int px, int py) { view.SetPosition(QPoint(px, py)); }, &RenderWindowOf);
    move.Run();
    RenderWindowOf(*this);
}

void QZView::OnWindowDragStart() {}
void QZView::OnWindowChanged(QZWindow*) {}

QSize QZView::GetSize() {
    int width = width_;
    int height = height_;
    if (width == -1 || height == -1) {
        const QSize natural = GetIntrinsicSize();
        if (width == -1) width = natural.width();
        if (height == -1) height = natural.height();
    }
    return QSize(width, height);
}

QPoint QZView::GetPosition() { return QPoint(hOffset_, vOffset_); }

void QZView::Draw(QPainter&) {}
void QZView::OnSubviewAdded(QZView*) {}
void QZView::OnSubviewRemoved(QZView*) {}
void QZView::OnKeyFocusChanged(bool) {}
bool QZView::OnLineScroll(int) { return false; }

void QZView::MarkForDisplay() {
    if (needsDisplay_) return;
    needsDisplay_ = true;
    if (window_ != nullptr) window_->Invalidate();
}

void QZView::SetNeedsDisplay(bool needsDisplay) {
    if (needsDisplay == needsDisplay_) return;
    needsDisplay_ = needsDisplay;
    if (needsDisplay_ && window_ != nullptr) window_->Invalidate();
}

void QZView::StoreOpacity(int opacity) { opacity_ = std::clamp(opacity, 0, 255); }

void QZView::SetOpacity(int opacity) {
    if (std::clamp(opacity, 0, 255) == opacity_) return;
    StoreOpacity(opacity);
    MarkForDisplay();
}

void QZView::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    MarkForDisplay();
}

void QZView::SetPosition(QPoint position) {
    if (position.x() == hOffset_ && position.y() == vOffset_) return;
    hOffset_ = position.x();
    vOffset_ = position.y();
    MarkLayoutChanged();
    MarkForDisplay();
}

void QZView::SetWidth(int width) {
    if (width == width_) return;
    width_ = width;
    MarkSizeChanged();
    MarkForDisplay();
}

void QZView::SetHeight(int height) {
    if (height == height_) return;
    height_ = height;
    MarkSizeChanged();
    MarkForDisplay();
}

void QZView::SetHAlign(int align) {
    if (align == hAlign_) return;
    hAlign_ = align;
    MarkLayoutChanged();
    MarkForDisplay();
}

void QZView::SetVAlign(int align) {
    if (align == vAlign_) return;
    vAlign_ = align;
    MarkLayoutChanged();
    MarkForDisplay();
}

void QZView::SetZOrder(int zOrder) {
    if (zOrder == zOrder_) return;
    if (QZView* parent = superview_) {
        AddRef();
        parent->Unlink(this);
        zOrder_ = zOrder;
        parent->InsertSorted(this);
        Release();
    } else {
        zOrder_ = zOrder;
    }
    MarkForDisplay();
}

int QZView::GetWidth() { return GetCachedSize().width(); }
int QZView::GetHeight() { return GetCachedSize().height(); }

QSize QZView::GetCachedSize() {
    if (sizeDirty_) {
        cachedSize_ = GetSize();
        sizeDirty_ = false;
    }
    return cachedSize_;
}

QRect QZView::GetFrame() {
    if (layoutDirty_) UpdateLayout();
    return QRect(frameLeft_, frameTop_, frameRight_ - frameLeft_, frameBottom_ - frameTop_);
}

void QZView::SetWindow(QZWindow* window) {
    if (window == window_) return;
    TakeWindow(window);
    if (window_ != nullptr) {
        needsDisplay_ = true;
        window_->Invalidate();
    }
}

void QZView::InsertSorted(QZView* view) {
    auto later = std::find_if(subviews_.begin(), subviews_.end(),
                              [view](const QZView* other) { return other->zOrder_ > view->zOrder_; });
    subviews_.insert(later, view);
    view->AddRef();
}

bool QZView::Unlink(QZView* view) {
    auto found = std::find(subviews_.begin(), subviews_.end(), view);
    if (found == subviews_.end()) return false;
    subviews_.erase(found);
    view->Release();
    return true;
}

void QZView::AddSubview(QZView* view) {
    if (view == nullptr || view == this) return;
    view->AddRef();  // the removal below may drop the only other reference
    if (view->superview_ != nullptr) view->superview_->RemoveSubview(view);
    InsertSorted(view);
    view->superview_ = this;
    if (view->window_ != window_) {
        view->TakeWindow(window_);
        if (window_ != nullptr) {
            view->needsDisplay_ = true;
            window_->Invalidate();
        }
    }
    OnSubviewAdded(view);
    view->Release();
}

void QZView::RemoveSubview(QZView* view) {
    if (view == nullptr) return;
    view->AddRef();  // keeps it alive through the hooks
    if (Unlink(view)) {
        OnSubviewRemoved(view);
        view->TakeWindow(nullptr);
        view->superview_ = nullptr;
    }
    view->Release();
}

void QZView::UpdateLayoutTree() {
    if (needsDisplay_) {
        UpdateLayout();
        needsDisplay_ = false;
    }
    for (QZView* view : subviews_) {
        if (view->needsDisplay_) {
            view->UpdateLayout();
            view->needsDisplay_ = false;
        }
    }
}

void QZView::DrawTree(QPainter& painter) {
    Draw(painter);
    for (QZView* view : subviews_) {
        if (!view->visible_ || view->opacity_ <= 0) continue;
        painter.save();
        view->DrawTree(painter);
        painter.restore();
    }
}
