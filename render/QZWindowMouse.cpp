// QZWindow: mouse dispatch, the cursor and tooltips.
#include <QApplication>
#include <QMouseEvent>
#include <QToolTip>

#include "render/QZContainerView.h"
#include "render/QZWindow.h"
#include "render/ZebEvent.h"
#include "render/ZebInputState.h"
#include "render/ZebQtString.h"

void QZWindow::SetViewPointFor(QZView* view, QPoint windowPoint) {
    ZebEvent::Current().SetViewPoint(view != nullptr ? windowPoint - view->GetFrame().topLeft()
                                                     : windowPoint);
}

void QZWindow::HandleMouseMove(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    ZebInputState::Get().NoteInput(*event, global);
    if (dragging_) {
        ContinueWindowDrag(global, event->buttons());
        return;
    }
    ZebEvent::Current() = ZebEvent(ZebEvent::kMouseMoved, global, local);
    lastMousePoint_ = local;

    if (!mouseInside_) {
        mouseInside_ = true;
        SetViewPointFor(nullptr, local);
        OnMouseEnter();
        if (root_ == nullptr) return;
    }

    QZViewRef under(ViewAtPoint(local.x(), local.y(), kLookupEnterExit));
    if (under.get() != Live(hover_)) {
        QZViewRef old = std::move(hover_);
        hover_ = under;
        if (old) {
            SetViewPointFor(old.get(), local);
            old->OnMouseExit();
        }
        if (QZView* view = Live(hover_)) {
            const QZViewRef hold(view);
            SetViewPointFor(view, local);
            view->OnMouseEnter();
        }
    }

    // Moves reach only the view that took the press, between the press and the release.
    if (QZView* view = Live(pressed_)) {
        const QZViewRef hold(view);
        SetViewPointFor(view, local);
        view->OnMouseMove(local.x(), local.y());
    }
    if (root_ == nullptr) return;

    QZView* tip = ViewAtPoint(local.x(), local.y(), kLookupTooltip);
    if (tip != Live(tooltipView_)) {
        UpdateTooltip(tip);
        tooltipView_ = QZViewRef(tip);
    }
    UpdateCursorAt(local);
}

void QZWindow::HandleMousePress(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    ZebInputState::Get().NoteInput(*event, global);
    if (dragging_) return;
    if (event->button() == Qt::RightButton) {
        OnRightButtonDown(local.x(), local.y());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // A press with Control held always drags the window.
    if (event->modifiers() & Qt::ControlModifier) {
        BeginWindowDrag(local);
        return;
    }
    ZebEvent::Current() = ZebEvent(ZebEvent::kMouseDown, global, local);
    const int clicks = ZebEvent::Current().GetClickCount();
    bool handled = false;
    // A press that continues a multi-click is kept for the release, which delivers the multi-click.
    if (clicks > 1) {
        if (ViewAtPoint(local.x(), local.y(), kLookupMultiClick) != nullptr || WantsMultiClick())
            handled = true;
    }
    if (!handled) {
        QZViewRef target(ViewAtPoint(local.x(), local.y(), kLookupMouse));
        pressed_ = target;
        SetViewPointFor(target.get(), local);
        handled = target ? target->OnMouseDown(local.x(), local.y()) : OnMouseDown(local.x(), local.y());
    }
    if (root_ == nullptr) return;  // a handler closed the window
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
    if (dragging_) {
        if (event->button() == Qt::LeftButton) EndWindowDrag();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    ZebEvent::Current() = ZebEvent(ZebEvent::kMouseUp, global, local);
    const int clicks = ZebEvent::Current().GetClickCount();
    bool handled = false;
    if (clicks > 1) {
        QZViewRef target(ViewAtPoint(local.x(), local.y(), kLookupMultiClick));
        SetViewPointFor(target.get(), local);
        handled = target ? target->OnMultiClick(local.x(), local.y(), clicks)
                         : OnMultiClick(local.x(), local.y(), clicks);
    }
    if (!handled && root_ != nullptr) {
        QZViewRef target(Live(pressed_));
        if (!target) target = QZViewRef(ViewAtPoint(local.x(), local.y(), kLookupMouse));
        SetViewPointFor(target.get(), local);
        if (target) {
            target->OnMouseUp(local.x(), local.y());
        } else {
            OnMouseUp(local.x(), local.y());
        }
    }
    pressed_.Reset();
    RenderIfDirty();
}

void QZWindow::HandleMouseLeave() {
    if (QZView* view = Live(hover_)) {
        const QZViewRef hold(view);
        hover_.Reset();
        SetViewPointFor(view, lastMousePoint_);
        view->OnMouseExit();
    }
    hover_.Reset();
    if (mouseInside_) {
        mouseInside_ = false;
        SetViewPointFor(nullptr, lastMousePoint_);
        OnMouseExit();
    }
    if (Live(tooltipView_) != nullptr) {
        UpdateTooltip(nullptr);
        tooltipView_.Reset();
    }
}

void QZWindow::UpdateCursorAt(QPoint point) {
    if (root_ == nullptr) return;
    // The topmost views under the pointer choose the cursor; the first that sets one wins.
    std::vector<QZViewRef> views;
    for (QZView* view : root_->GetSubviews()) views.emplace_back(view);
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        QZView* view = it->get();
        if (view->GetWindow() == this && view->GetFrame().contains(point) && view->UpdateCursor()) return;
    }
    SetCursorShape(Qt::ArrowCursor);
}

void QZWindow::UpdateTooltip(QZView* view) {
    tooltipTimer_.stop();
    if (!tooltipText_.IsEmpty() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QToolTip::hideText();
    tooltipText_ = QZString();
    if (view == nullptr || view->GetTooltip().IsEmpty()) return;
    tooltipText_ = view->GetTooltip();
    // A tooltip shows once the pointer rested on the view for a moment, as tooltip controls do.
    tooltipTimer_.start(ZebInputState::Get().DoubleClickTime(), this);
}

void QZWindow::ShowPendingTooltip() {
    if (tooltipText_.IsEmpty() || surface_ == nullptr) return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    QToolTip::showText(QCursor::pos(), ZebToQString(tooltipText_));
}
