// QZWindow: dragging the window with the mouse, and drag and drop onto its views.
//
// The window drag is a state machine inside the normal event loop (press, moves, release), not a
// loop of its own: timers, posted messages and a request to quit keep being served while the user
// drags.
#include <QDropEvent>
#include <QMimeData>

#include "render/QZContainerView.h"
#include "render/QZWindow.h"
#include "render/ZebDragData.h"

void QZWindow::BeginWindowDrag(QPoint pressPoint) {
    m_dragging = true;
    m_dragMoved = false;
    m_dragPressPoint = pressPoint;
}

void QZWindow::ContinueWindowDrag(QPoint globalPoint, Qt::MouseButtons buttons) {
    // The release went elsewhere (the window lost the pointer): the drag is over.
    if (!(buttons & Qt::LeftButton)) {
        EndWindowDrag();
        return;
    }
    if (!m_dragMoved) {
        m_dragMoved = true;
        if (m_root != nullptr) m_root->OnWindowDragStart();
    }
    SetFrame(QRect(globalPoint - m_dragPressPoint, GetWindowRect().size()));
}

void QZWindow::EndWindowDrag() {
    if (!m_dragging) return;
    // Recorded before the flag drops, as the moves during the drag recorded nothing.
    RecordPosition();
    m_dragging = false;
    OnDragEnd();
}

void QZWindow::DragEnter(QDragMoveEvent* event) {
    ZebDragData::Current() = ZebDragData::FromMimeData(*event->mimeData());
    // No view hears of the drag yet; the move that follows at once decides whether it is taken.
    event->ignore();
}

void QZWindow::HandleDragMove(QDragMoveEvent* event) {
    int effect = QZView::kDropEffectNone;
    DragOver(event->mimeData(), event->modifiers(), event->position().toPoint(), effect);
    if (effect == QZView::kDropEffectCopy) {
        event->setDropAction((event->possibleActions() & Qt::CopyAction) ? Qt::CopyAction
                                                                         : event->proposedAction());
        event->accept();
    } else {
        event->ignore();
    }
}

void QZWindow::DragOver(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point, int& effect) {
    if (ZebDragData::Current().GetKind() == ZebDragData::kNone) return;
    QZRef<QZView> under(ViewAtPoint(point.x(), point.y(), kLookupDrag));
    if (under.Get() != Live(m_dragTarget)) {
        QZRef<QZView> old = std::move(m_dragTarget);
        if (old) old->OnDragExit();
        // The exit handler may have taken the view under the pointer out of the window.
        m_dragTarget = under;
        if (QZView* target = Live(m_dragTarget))
            target->OnDragEnter(data, keys, point.x(), point.y(), effect);
    }
    if (QZView* target = Live(m_dragTarget)) {
        const QZRef<QZView> hold(target);
        target->OnDragOver(data, keys, point.x(), point.y(), effect);
    }
}

void QZWindow::DragLeave() {
    QZRef<QZView> target = std::move(m_dragTarget);
    if (target && target->GetWindow() == this) target->OnDragExit();
    ZebDragData::Current().Reset();
}

void QZWindow::Drop(QDropEvent* event) {
    int effect = QZView::kDropEffectNone;
    QZRef<QZView> target = std::move(m_dragTarget);
    if (target && target->GetWindow() == this) {
        const QPoint point = event->position().toPoint();
        target->OnDragDrop(event->mimeData(), event->modifiers(), point.x(), point.y(), effect);
        // A drop handler that deleted the element took its view out of the window; its owner is gone.
        if (target->GetWindow() == this) target->OnDragExit();
    }
    ZebDragData::Current().Reset();
    if (effect == QZView::kDropEffectCopy) {
        event->setDropAction((event->possibleActions() & Qt::CopyAction) ? Qt::CopyAction
                                                                         : event->proposedAction());
        event->accept();
    } else {
        event->ignore();
    }
}
