// QZWindow: mouse dispatch, the cursor and tooltips.
#include <QApplication>
#include <QMouseEvent>
#include <QToolTip>

#include "render/QZContainerView.h"
#include "render/QZWindow.h"
#include "render/ZebEvent.h"
#include "render/ZebInputState.h"
#include "render/ZebQtString.h"

// Gives the current event a point relative to the view about to be called; with a null view the
// window point is used as it is. A view whose frame starts at (30, 10) gets (20, 30) for the
// window point (50, 40). Call it just before the handler, since the next call overwrites the
// point. The coordinates passed to the handlers themselves stay window-relative.
void QZWindow::SetViewPointFor(QZView* view, QPoint windowPoint) {
    ZebEvent::Current().SetViewPoint(view != nullptr ? windowPoint - view->GetFrame().topLeft()
                                                     : windowPoint);
}

void QZWindow::HandleMouseMove(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    ZebInputState::Get().NoteInput(*event, global);
    if (IgnoresMouse()) return;
    // While the window is dragged, a move only moves the window: the current event, hover, tooltip
    // and cursor stay as they were.
    if (m_dragging) {
        ContinueWindowDrag(global, event->buttons());
        return;
    }
    ZebEvent::Current() = ZebEvent(ZebEvent::kMouseMoved, global, local);
    // Kept for HandleMouseLeave, which gets no position of its own.
    m_lastMousePoint = local;

    // The flag makes OnMouseEnter run once per stay, until HandleMouseLeave clears it. The handler
    // may close the window, hence the check of the root after it.
    if (!m_mouseInside) {
        m_mouseInside = true;
        SetViewPointFor(nullptr, local);
        OnMouseEnter();
        if (m_root == nullptr) return;
    }

    QZRef<QZView> under(ViewAtPoint(local.x(), local.y(), kLookupEnterExit));
    if (under.Get() != Live(m_hover)) {
        // The new hover view is stored before the old one hears of its exit, and the local
        // reference keeps the old one alive until its handler returns.
        QZRef<QZView> old = std::move(m_hover);
        m_hover = under;
        if (old) {
            SetViewPointFor(old.Get(), local);
            old->OnMouseExit();
        }
        // Asked again rather than taken from the lookup, because the exit handler may have changed
        // the hover view or the window's views.
        if (QZView* view = Live(m_hover)) {
            const QZRef<QZView> hold(view);
            SetViewPointFor(view, local);
            view->OnMouseEnter();
        }
    }

    // Moves reach only the view that took the press, between the press and the release.
    if (QZView* view = Live(m_pressed)) {
        const QZRef<QZView> hold(view);
        SetViewPointFor(view, local);
        view->OnMouseMove(local.x(), local.y());
    }
    if (m_root == nullptr) return;

    // Looked up only now, as the handlers above may have changed the views. Only a change of view
    // restarts the tooltip timer; moves within one view leave it running.
    QZView* tip = ViewAtPoint(local.x(), local.y(), kLookupTooltip);
    if (tip != Live(m_tooltipView)) {
        UpdateTooltip(tip);
        m_tooltipView = QZRef<QZView>(tip);
    }
    UpdateCursorAt(local);
}

// A left press is offered in a fixed order: the window's OnLeftButtonDown, the Control drag, the
// multi-click check, then the view under the pointer or, without one, the window's OnMouseDown. If
// none of them takes it, it may start a window drag.
void QZWindow::HandleMousePress(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    ZebInputState::Get().NoteInput(*event, global);
    if (m_dragging || IgnoresMouse()) return;
    if (event->button() == Qt::RightButton) {
        OnRightButtonDown(local.x(), local.y());
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        // The X selection is pasted where the middle button goes down.
        QZRef<QZView> target(ViewAtPoint(local.x(), local.y(), kLookupMouse));
        if (target && target->OnMiddleButtonDown(local.x(), local.y())) RenderIfDirty();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    OnLeftButtonDown();
    if (m_root == nullptr) return;  // a handler closed the window
    // A press with Control held always drags the window.
    if (event->modifiers() & Qt::ControlModifier) {
        // The press point is window-relative, so a drag keeps that spot under the pointer: pressed
        // at (20, 10), a pointer at (520, 310) on the screen puts the window at (500, 300).
        BeginWindowDrag(local);
        return;
    }
    ZebEvent::Current() = ZebEvent(ZebEvent::kMouseDown, global, local);
    // The count belongs to the event set on the line before, so the two lines must keep their
    // order.
    const int clicks = ZebEvent::Current().GetClickCount();
    bool handled = false;
    // A press that continues a multi-click is kept for the release, which delivers the multi-click.
    if (clicks > 1) {
        // Marked as handled, the press sets no pressed view, calls no OnMouseDown and starts no
        // drag. When nobody wants multi-clicks, a second press is treated like a first one.
        if (ViewAtPoint(local.x(), local.y(), kLookupMultiClick) != nullptr || WantsMultiClick())
            handled = true;
    }
    if (!handled) {
        QZRef<QZView> target(ViewAtPoint(local.x(), local.y(), kLookupMouse));
        // Stored before the handler runs and whatever it returns, so the view gets the moves and
        // the release even if it declines the press.
        m_pressed = target;
        SetViewPointFor(target.Get(), local);
        handled = target ? target->OnMouseDown(local.x(), local.y()) : OnMouseDown(local.x(), local.y());
    }
    if (m_root == nullptr) return;  // a handler closed the window
    if (!handled && CanDrag()) {
        BeginWindowDrag(local);
        handled = true;
    }
    if (handled) RenderIfDirty();
}

void QZWindow::HandleMouseRelease(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    ZebInputState::Get().NoteInput(*event, global);
    // The release that ends a drag reaches no view, and other buttons released meanwhile are
    // ignored.
    if (m_dragging) {
        if (event->button() == Qt::LeftButton) EndWindowDrag();
        return;
    }
    if (event->button() != Qt::LeftButton || IgnoresMouse()) return;
    ZebEvent::Current() = ZebEvent(ZebEvent::kMouseUp, global, local);
    const int clicks = ZebEvent::Current().GetClickCount();
    bool handled = false;
    // The multi-click goes first; only if its handler returns false does the release also count as
    // an ordinary mouse up.
    if (clicks > 1) {
        QZRef<QZView> target(ViewAtPoint(local.x(), local.y(), kLookupMultiClick));
        SetViewPointFor(target.Get(), local);
        handled = target ? target->OnMultiClick(local.x(), local.y(), clicks)
                         : OnMultiClick(local.x(), local.y(), clicks);
    }
    if (!handled && m_root != nullptr) {
        // The view that took the press gets the release even when the pointer has left it. The
        // lookup serves releases without such a view, as after a press kept for a multi-click.
        QZRef<QZView> target(Live(m_pressed));
        if (!target) target = QZRef<QZView>(ViewAtPoint(local.x(), local.y(), kLookupMouse));
        SetViewPointFor(target.Get(), local);
        if (target) {
            target->OnMouseUp(local.x(), local.y());
        } else {
            OnMouseUp(local.x(), local.y());
        }
    }
    // Dropped only after the handlers, and also when one of them closed the window; from here on
    // moves reach no view until the next press.
    m_pressed.Reset();
    RenderIfDirty();
    if (m_root != nullptr) OnLeftButtonUp();
}

// Sends the exits in the reverse order of the enters, view before window. The pressed view is left
// alone, so a press outlasts the pointer leaving the window.
void QZWindow::HandleMouseLeave() {
    if (QZView* view = Live(m_hover)) {
        const QZRef<QZView> hold(view);
        m_hover.Reset();
        SetViewPointFor(view, m_lastMousePoint);
        view->OnMouseExit();
    }
    m_hover.Reset();
    if (m_mouseInside) {
        m_mouseInside = false;
        SetViewPointFor(nullptr, m_lastMousePoint);
        OnMouseExit();
    }
    if (Live(m_tooltipView) != nullptr) {
        UpdateTooltip(nullptr);
        m_tooltipView.Reset();
    }
}

void QZWindow::UpdateCursorAt(QPoint point) {
    if (m_root == nullptr) return;
    // The topmost views under the pointer choose the cursor; the first that sets one wins.
    std::vector<QZRef<QZView>> views;
    // A copy with references, so that an UpdateCursor that changes the subviews cannot disturb the
    // loop; the window check below skips views removed meanwhile.
    for (QZView* view : m_root->GetSubviews()) views.emplace_back(view);
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        QZView* view = it->Get();
        if (view->GetWindow() == this && view->GetFrame().contains(point) && view->UpdateCursor()) return;
    }
    // Without this the cursor of the view last left would stay.
    SetCursorShape(Qt::ArrowCursor);
}

void QZWindow::UpdateTooltip(QZView* view) {
    m_tooltipTimer.stop();
    // QToolTip belongs to the widgets module and needs a QApplication; under a plain
    // QGuiApplication tooltips are skipped.
    if (!m_tooltipText.IsEmpty() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QToolTip::hideText();
    m_tooltipText = QZString();
    if (view == nullptr || view->GetTooltip().IsEmpty()) return;
    m_tooltipText = view->GetTooltip();
    // A tooltip shows once the pointer rested on the view for a moment, as tooltip controls do.
    m_tooltipTimer.start(ZebInputState::Get().DoubleClickTime(), this);
}

// Shows the text UpdateTooltip saved, at the place the pointer has now rather than where it was
// when the timer started.
void QZWindow::ShowPendingTooltip() {
    if (m_tooltipText.IsEmpty() || m_surface == nullptr) return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    QToolTip::showText(QCursor::pos(), ZebToQString(m_tooltipText));
}
