/*
 * Keeps the tree of views and gives them their common behaviour: layout, stacking, drawing and the
 * turning of pointer and drag input into events of the owning element. Setters mark what changed
 * and invalidate the window; the frame is worked out later, when asked for, from the cached size,
 * the offsets and the alignment. A parent's list holds a reference to each subview, while the
 * pointer back to the parent is a plain one, cleared on removal. A change of window travels down
 * the tree and tells each view whose window differs.
 */
#include "render/QZView.h"

#include <QPainter>
#include <algorithm>

#include "core/QZRef.h"
#include "core/ZebObject.h"
#include "render/FadeAnimation.h"
#include "render/MoveAnimation.h"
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

// Handed to the animations and called once more after they have run; a view outside a window has
// nothing to render.
void RenderWindowOf(QZView& view) {
    if (QZWindow* window = view.GetWindow()) window->RenderIfDirty();
}

// The origin of one axis for an alignment: an explicit offset names the aligned point; an unset
// one (-1) the window's start, centre or end.
int AlignAxis(int offset, int align, int windowLength, bool hasWindow, int length) {
    // In a window 800 wide, a view of length 200 with an unset offset starts at 300 when centred
    // and at 600 when aligned to the end. With an explicit offset of 500 it starts at 400 and 300.
    // Without a window there is no length to align to, and the offset is used as it stands.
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

// The window is stored directly, so OnWindowChanged does not run for it; a derived class has to
// deal with its first window in its own constructor.
QZView::QZView(ZebObject* owner, QZWindow* window) : m_owner(owner), m_window(window) {
    if (m_window != nullptr) MarkForDisplay();
}

QZView::~QZView() {
    m_mouseCaptured = false;
    // Detach every subview before dropping the list's reference, so none is left pointing here.
    std::vector<QZView*> subviews;
    // The list is emptied before the loop, so hooks run by TakeWindow find no half-released
    // entries in it.
    subviews.swap(m_subviews);
    for (QZView* view : subviews) {
        view->m_superview = nullptr;
        view->TakeWindow(nullptr);
        view->Release();
    }
}

void QZView::TakeWindow(QZWindow* window) {
    if (m_window != window) {
        QZWindow* previous = m_window;
        // Stored before the hook runs: OnWindowChanged sees the new window through GetWindow() and
        // gets the old one as its argument.
        m_window = window;
        OnWindowChanged(previous);
    }
    // Goes through a copy, because a hook may add or remove subviews and so invalidate the
    // iterators of the real list. The hold keeps the view alive during its own hooks. The walk
    // goes down even when this view's window is unchanged.
    for (QZView* view : std::vector<QZView*>(m_subviews)) {
        const QZRef<QZView> hold(view);
        view->TakeWindow(window);
    }
}

void QZView::Release() {
    if (--m_refCount == 0) delete this;
}

QSize QZView::GetIntrinsicSize() { return QSize(0, 0); }

void QZView::UpdateLayout() {
    if (!m_layoutDirty) return;
    const QPoint position = GetPosition();
    // Asking for the size may measure the content through GetSize, so it comes before the
    // alignment, which needs the length.
    const QSize size = GetCachedSize();
    int windowWidth = 0;
    int windowHeight = 0;
    if (m_window != nullptr) {
        const QRect rect = m_window->GetWindowRect();
        windowWidth = rect.width();
        windowHeight = rect.height();
    }
    const bool hasWindow = m_window != nullptr;
    const int x = AlignAxis(position.x(), m_hAlign, windowWidth, hasWindow, size.width());
    const int y = AlignAxis(position.y(), m_vAlign, windowHeight, hasWindow, size.height());
    m_frameLeft = x;
    m_frameTop = y;
    // Right and bottom are exclusive, one past the last pixel: x 10 and width 100 give 110.
    m_frameRight = x + size.width();
    m_frameBottom = y + size.height();
    m_layoutDirty = false;
}

void QZView::SetLayoutFrame(const QRect& frame) {
    m_frameLeft = frame.left();
    m_frameTop = frame.top();
    // Not QRect::right(), which answers left + width - 1 and would make the frame a pixel too
    // narrow. A frame set this way stands until the layout is next marked as changed.
    m_frameRight = frame.left() + frame.width();
    m_frameBottom = frame.top() + frame.height();
    m_layoutDirty = false;
}

bool QZView::OwnerHasAction(const QZString& trigger) const {
    return m_owner != nullptr && m_owner->HasAction(trigger);
}

// Only press, release and movement count here; enter, exit and multiple clicks have tests of their
// own, so an element can ask for one kind without the others.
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

// A view without an owner has no element to run actions for, so its events end here.
void QZView::Trigger(const QZString& event) {
    if (m_owner != nullptr) ZebGetElementEvents().TriggerEvent(m_owner, event, true);
}

bool QZView::OnMouseDown(int, int) {
    // A press that is not wanted is answered with false and takes no capture. The test is virtual,
    // so an override decides for its own class.
    if (!WantsMouseEvents()) return false;
    // The pointer stays with the window that took the press (the window system's implicit grab)
    // until the release; the flag records that this view holds it.
    m_mouseCaptured = true;
    Trigger(Names().mouseDown);
    return true;
}

void QZView::OnMouseUp(int, int) {
    m_mouseCaptured = false;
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
    // The hand marks what can be clicked; false leaves the cursor to the caller.
    if (!WantsMouseEvents()) return false;
    if (m_window != nullptr) m_window->SetCursorShape(Qt::PointingHandCursor);
    return true;
}

void QZView::OnDragEnter(const QMimeData*, Qt::KeyboardModifiers, int, int, int& effect) {
    if (!WantsDragEvents()) return;
    Trigger(Names().dragEnter);
    effect = kDropEffectCopy;
}

void QZView::OnDragOver(const QMimeData*, Qt::KeyboardModifiers, int, int, int& effect) {
    // Movement triggers no event of its own, but the effect is given again so that the drop stays
    // accepted.
    if (WantsDragEvents()) effect = kDropEffectCopy;
}

void QZView::OnDragExit() {
    if (WantsDragEvents()) Trigger(Names().dragExit);
}

void QZView::OnDragDrop(const QMimeData*, Qt::KeyboardModifiers, int, int, int& effect) {
    // When no drag events are wanted the effect is left as the caller set it.
    if (!WantsDragEvents()) return;
    Trigger(Names().dragDrop);
    effect = kDropEffectCopy;
}

QZString QZView::Describe() const {
    if (m_owner != nullptr) return m_owner->GetName();
    return QZString::Format("QZView %p", static_cast<const void*>(this));
}

bool QZView::FadeTo(int from, int to, int milliseconds) {
    // The animation lives only as long as this call. Its setter goes through SetOpacity, so the
    // values are clamped and a step that changes nothing marks nothing.
    FadeAnimation<QZView> fade(
        from, to, *this, milliseconds, kZebEaseLinear,
        [](QZView& view, int value) { view.SetOpacity(value); }, &RenderWindowOf);
    fade.Run();
    RenderWindowOf(*this);
    return true;
}

void QZView::MoveTo(int x, int y, int milliseconds) {
    // A view that cannot be seen jumps straight to its place, as there is no movement to show.
    if (m_opacity <= 0 || !m_visible) {
        SetPosition(QPoint(x, y));
        return;
    }
    MoveAnimation<QZView> move(
        m_hOffset, m_vOffset, x, y, *this, milliseconds, kZebEaseInOut,
        [](QZView& view, int px, int py) { view.SetPosition(QPoint(px, py)); }, &RenderWindowOf);
    move.Run();
    RenderWindowOf(*this);
}

void QZView::OnWindowDragStart() {}
void QZView::OnWindowChanged(QZWindow*) {}

QSize QZView::GetSize() {
    int width = m_width;
    int height = m_height;
    // Each side falls back separately: a width of 200 with an unset height keeps the 200 and takes
    // only the height from the content. With both sides set, nothing is measured.
    if (width == -1 || height == -1) {
        const QSize natural = GetIntrinsicSize();
        if (width == -1) width = natural.width();
        if (height == -1) height = natural.height();
    }
    return QSize(width, height);
}

QPoint QZView::GetPosition() { return QPoint(m_hOffset, m_vOffset); }

void QZView::Draw(QPainter&) {}
void QZView::OnSubviewAdded(QZView*) {}
void QZView::OnSubviewRemoved(QZView*) {}
void QZView::OnKeyFocusChanged(bool) {}
bool QZView::OnLineScroll(int) { return false; }
bool QZView::OnMiddleButtonDown(int, int) { return false; }
bool QZView::OnInputMethodCommit(const QString&) { return false; }
QVariant QZView::InputMethodQuery(Qt::InputMethodQuery) { return QVariant(); }

void QZView::MarkForDisplay() {
    // A view already marked does not invalidate its window again, so several changes between two
    // layout passes cost one request.
    if (m_needsDisplay) return;
    m_needsDisplay = true;
    if (m_window != nullptr) m_window->Invalidate();
}

// Unlike MarkForDisplay this can also clear the mark; clearing does not touch the window.
void QZView::SetNeedsDisplay(bool needsDisplay) {
    if (needsDisplay == m_needsDisplay) return;
    m_needsDisplay = needsDisplay;
    if (m_needsDisplay && m_window != nullptr) m_window->Invalidate();
}

void QZView::StoreOpacity(int opacity) { m_opacity = std::clamp(opacity, 0, 255); }

void QZView::SetOpacity(int opacity) {
    // Compared after clamping, so setting 300 on a view already at 255 causes no redraw.
    if (std::clamp(opacity, 0, 255) == m_opacity) return;
    StoreOpacity(opacity);
    MarkForDisplay();
}

void QZView::SetVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    MarkForDisplay();
}

void QZView::SetPosition(QPoint position) {
    if (position.x() == m_hOffset && position.y() == m_vOffset) return;
    m_hOffset = position.x();
    m_vOffset = position.y();
    // A move leaves the size alone, so only the layout is marked, where SetWidth and SetHeight
    // mark the size.
    MarkLayoutChanged();
    MarkForDisplay();
}

void QZView::SetWidth(int width) {
    if (width == m_width) return;
    m_width = width;
    MarkSizeChanged();
    MarkForDisplay();
}

void QZView::SetHeight(int height) {
    if (height == m_height) return;
    m_height = height;
    MarkSizeChanged();
    MarkForDisplay();
}

void QZView::SetHAlign(int align) {
    if (align == m_hAlign) return;
    m_hAlign = align;
    MarkLayoutChanged();
    MarkForDisplay();
}

void QZView::SetVAlign(int align) {
    if (align == m_vAlign) return;
    m_vAlign = align;
    MarkLayoutChanged();
    MarkForDisplay();
}

void QZView::SetZOrder(int zOrder) {
    if (zOrder == m_zOrder) return;
    if (QZView* parent = m_superview) {
        // Unlink drops the list's reference, which may be the last one; this one bridges the gap
        // until InsertSorted takes its own.
        AddRef();
        parent->Unlink(this);
        // Changed while the view is out of the list: InsertSorted reads the new value, and the
        // list stays sorted throughout. The add and remove hooks do not run, and the parent and
        // window stay the same.
        m_zOrder = zOrder;
        parent->InsertSorted(this);
        Release();
    } else {
        m_zOrder = zOrder;
    }
    MarkForDisplay();
}

int QZView::GetWidth() { return GetCachedSize().width(); }
int QZView::GetHeight() { return GetCachedSize().height(); }

QSize QZView::GetCachedSize() {
    // GetSize may have to measure content, so its answer is kept until the size is marked as
    // changed.
    if (m_sizeDirty) {
        m_cachedSize = GetSize();
        m_sizeDirty = false;
    }
    return m_cachedSize;
}

QRect QZView::GetFrame() {
    // The frame is brought up to date on demand, so a caller may ask for it right after a setter
    // without waiting for the next layout pass.
    if (m_layoutDirty) UpdateLayout();
    return QRect(m_frameLeft, m_frameTop, m_frameRight - m_frameLeft, m_frameBottom - m_frameTop);
}

void QZView::SetWindow(QZWindow* window) {
    if (window == m_window) return;
    TakeWindow(window);
    if (m_window != nullptr) {
        // Set directly and not through MarkForDisplay, which would return early for a view already
        // marked and so never tell the new window.
        m_needsDisplay = true;
        m_window->Invalidate();
    }
}

void QZView::InsertSorted(QZView* view) {
    // Finds the first view with a greater z-order, so equals keep the order they were added in:
    // inserting 1 into 0, 1, 2 puts it after the existing 1.
    auto later = std::find_if(m_subviews.begin(), m_subviews.end(),
                              [view](const QZView* other) { return other->m_zOrder > view->m_zOrder; });
    m_subviews.insert(later, view);
    // The list's own reference, given back by Unlink or by the destructor.
    view->AddRef();
}

bool QZView::Unlink(QZView* view) {
    auto found = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (found == m_subviews.end()) return false;
    m_subviews.erase(found);
    // May delete the view, so a caller that goes on using it must hold a reference of its own.
    view->Release();
    return true;
}

void QZView::AddSubview(QZView* view) {
    if (view == nullptr || view == this) return;
    view->AddRef();  // the removal below may drop the only other reference
    // The view leaves its old parent completely, window included, even when that parent is this
    // one. Adding it again thus moves it behind its equals in z-order and runs the window hooks
    // anew.
    if (view->m_superview != nullptr) view->m_superview->RemoveSubview(view);
    InsertSorted(view);
    // Set before the window is passed on, so OnWindowChanged can already see the new parent.
    view->m_superview = this;
    if (view->m_window != m_window) {
        view->TakeWindow(m_window);
        if (m_window != nullptr) {
            view->m_needsDisplay = true;
            m_window->Invalidate();
        }
    }
    OnSubviewAdded(view);
    view->Release();
}

void QZView::RemoveSubview(QZView* view) {
    if (view == nullptr) return;
    view->AddRef();  // keeps it alive through the hooks
    // A view that is not in this list is left untouched, without hooks or a change of window.
    if (Unlink(view)) {
        OnSubviewRemoved(view);
        // During this call the view is already out of the list but still knows its former parent,
        // which is cleared afterwards.
        view->TakeWindow(nullptr);
        view->m_superview = nullptr;
    }
    view->Release();
}

void QZView::UpdateLayoutTree() {
    if (m_needsDisplay) {
        UpdateLayout();
        m_needsDisplay = false;
    }
    for (QZView* view : m_subviews) {
        if (view->m_needsDisplay) {
            view->UpdateLayout();
            view->m_needsDisplay = false;
        }
    }
}

void QZView::DrawTree(QPainter& painter) {
    // The parent draws first and the subviews over it in list order, so a higher z-order ends up
    // on top.
    Draw(painter);
    for (QZView* view : m_subviews) {
        // Skipping a hidden or fully transparent view skips everything below it in the tree as
        // well. This view's own visibility is not tested here; that is left to the caller.
        if (!view->m_visible || view->m_opacity <= 0) continue;
        // Saved and restored around each subview, so a clip, transform or opacity it sets does not
        // leak into the next one.
        painter.save();
        view->DrawTree(painter);
        painter.restore();
    }
}
