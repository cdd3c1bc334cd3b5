/*
 * Runs the life of a top-level window: it creates and tears down the surface and root view,
 * coalesces redraws, keeps timers and routes native input. The surface reports to the window as
 * its client; OnSurfaceInput passes each event through DispatchInput to a handler, which calls
 * either a view or one of the window's own hooks. Handlers may call Destroy, so m_root doubles as
 * the "still open" flag and m_surfaceDispatchDepth tells Destroy whether the surface is still in
 * use. Remembered views are read through Live before they are called. Create must come before
 * views can be added or the window shown, and it may be called again after Destroy.
 */
#include "render/QZWindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "platform/ZebClock.h"
#include "render/QZContainerView.h"
#include "render/QZModalUI.h"
#include "render/ZebElementEvents.h"
#include "render/ZebEvent.h"
#include "render/ZebInputState.h"
#include "render/ZebKeyMap.h"
#include "render/ZebQtWindowTimer.h"

namespace {

// Posted once for a burst of screen changes. A number of its own: the numbers after the render
// request are messages that subclasses handle (User + 2 is a widget window's finished command).
QEvent::Type ScreenChangedEvent() {
    // A function-local static, so the number is registered once and every window in the process
    // shares it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The geometry a window has from its creation until its first render.
const QRect kCreationFrame(-1, -1, 101, 101);

constexpr const char* kAboutTitle = "Quillomatics";
constexpr const char* kNoAboutBoxText = "This Widget does not have an About Box.";

}  // namespace

QZWindow::QZWindow() {
    // Each timeout advances the animations first and then draws what they changed. The animator
    // starts and stops this timer through ZebDriveWindowTimer, which gets the timer as its data
    // pointer.
    m_animatorTimer = std::make_unique<ZebQtWindowTimer>([this] {
        m_animator.OnTimer();
        RenderIfDirty();
    });
    m_animator.SetTimerCallback(&ZebDriveWindowTimer, m_animatorTimer.get());
}

QZWindow::~QZWindow() {
    Destroy();
    // The animator goes before its timer: its destructor stops the timer through the callback.
    m_animator.SetTimerCallback(nullptr, nullptr);
}

// Fails only when a surface already exists, leaving that one untouched. A parent that has no
// surface itself is ignored rather than treated as an error.
bool QZWindow::Create(QZWindow* parent) {
    if (m_surface != nullptr) return false;
    QZLayeredSurface::Client& client = *this;
    m_surface = std::make_unique<QZLayeredSurface>(client);
    if (parent != nullptr && parent->m_surface != nullptr)
        m_surface->setTransientParent(parent->m_surface.get());
    m_surface->SetFrame(kCreationFrame);
    m_root = new QZContainerView();
    m_root->SetWindow(this);
    // Destroy takes the callback away, so a window created a second time needs it installed again;
    // after the constructor this repeats the same setting.
    m_animator.SetTimerCallback(&ZebDriveWindowTimer, m_animatorTimer.get());
    WatchScreens();
    return true;
}

// Does nothing without a surface, so the destructor can call it after an explicit Destroy. The
// order matters: timers stop first so that no callback runs into a half-closed window, then views
// are told and forgotten, then the root goes, and the surface goes last.
void QZWindow::Destroy() {
    if (m_surface == nullptr) return;
    m_animator.SetTimerCallback(nullptr, nullptr);
    m_animatorTimer->Stop();
    m_tooltipTimer.stop();
    for (auto& [id, entry] : m_timers) killTimer(entry.qtTimerId);
    m_timers.clear();
    // This has to precede the release of the root: Live accepts only views whose GetWindow is
    // still this window. Moving the reference into hold empties m_keyFocus before the handler
    // runs, yet keeps the view alive during the call.
    if (QZView* focus = Live(m_keyFocus)) {
        const QZRef<QZView> hold = std::move(m_keyFocus);
        focus->OnKeyFocusChanged(false);
    }
    m_hover.Reset();
    m_pressed.Reset();
    m_dragTarget.Reset();
    m_tooltipView.Reset();
    m_dragging = false;
    // m_root is null before the tree is taken apart, so anything that calls back from there finds
    // a closed window: AddView and RemoveView do nothing and OnSurfaceInput refuses input.
    if (QZContainerView* root = std::exchange(m_root, nullptr)) {
        root->SetWindow(nullptr);
        root->Release();
    }
    if (qGuiApp != nullptr) {
        // Undoes WatchScreens. Without it a later Create would connect everything a second time,
        // and a closed window would keep posting screen-change events to itself.
        disconnect(qGuiApp, nullptr, this, nullptr);
        for (QScreen* screen : QGuiApplication::screens()) disconnect(screen, nullptr, this, nullptr);
    }
    m_surface->DetachClient();
    m_surface->HideSurface();
    if (m_surfaceDispatchDepth > 0) {
        // A handler destroyed the window while its surface is still delivering that input: the surface
        // goes once the delivery has returned.
        m_surface.release()->deleteLater();
    } else {
        m_surface.reset();
    }
}

// Const for the window, but it clears the caller's reference when the view has moved elsewhere, so
// the next lookup starts from an empty one.
QZView* QZWindow::Live(QZRef<QZView>& view) const {
    if (view && view->GetWindow() != this) view.Reset();
    return view.Get();
}

// Without a root, before Create or after Destroy, the call is silently dropped; the view is not
// kept for later.
void QZWindow::AddView(QZView* view) {
    if (m_root != nullptr) m_root->AddSubview(view);
}

void QZWindow::RemoveView(QZView* view) {
    if (m_root != nullptr) m_root->RemoveSubview(view);
}

// Walks the root's subviews from last to first, since later ones lie on top. A view that is hit
// but does not take this kind of input lets the search go on beneath it: for kLookupTooltip, a top
// view with an empty tooltip yields to a lower one that has text. An unknown kind finds nothing.
QZView* QZWindow::ViewAtPoint(int x, int y, int kind) const {
    if (m_root == nullptr) return nullptr;
    const std::vector<QZView*>& views = m_root->GetSubviews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        QZView* view = *it;
        if (!view->HitTest(x, y)) continue;
        bool takes = false;
        switch (kind) {
            case kLookupEnterExit:
                takes = view->WantsEnterExit();
                break;
            case kLookupMouse:
                takes = view->WantsMouseEvents();
                break;
            case kLookupMultiClick:
                takes = view->WantsMultiClick();
                break;
            case kLookupDrag:
                takes = view->WantsDragEvents();
                break;
            case kLookupTooltip:
                takes = !view->GetTooltip().IsEmpty();
                break;
            default:
                break;
        }
        if (takes) return view;
    }
    return nullptr;
}

void QZWindow::SetKeyFocusView(QZView* view) {
    QZView* current = Live(m_keyFocus);
    if (view == current) return;
    // The new focus is stored before either view is told, so both handlers see the final state;
    // the loss is reported before the gain. The local reference keeps the old view alive through
    // its call. If the old view had already left the window, Live has cleared it and nobody is
    // told of a loss.
    QZRef<QZView> old = std::move(m_keyFocus);
    m_keyFocus = QZRef<QZView>(view);
    if (old) old->OnKeyFocusChanged(false);
    if (view != nullptr) view->OnKeyFocusChanged(true);
}

void QZWindow::Invalidate() {
    m_dirty = true;
    // Counts calls, not renders: three calls before the event loop runs add 3 here but post a
    // single event.
    ++m_renderRequests;
    if (m_renderRequestPosted) return;
    m_renderRequestPosted = true;
    QCoreApplication::postEvent(this, new QEvent(kRenderRequestEvent));
}

void QZWindow::RenderIfDirty() {
    if (m_dirty) Render();
}

QImage QZWindow::GetPresentedImage() const {
    return m_surface != nullptr ? m_surface->PresentedImage() : QImage();
}

bool QZWindow::SetFrame(const QRect& frame) {
    if (m_surface == nullptr) return false;
    // Compared before the surface is changed; afterwards both rectangles could be equal and a real
    // move would look like none.
    const bool changed = frame != m_surface->Frame();
    m_surface->SetFrame(frame);
    // The surface reports real changes itself; an unchanged frame still counts as a placement.
    if (!changed) OnWindowPosChanged();
    return true;
}

void QZWindow::MoveTo(int x, int y) { SetFrame(QRect(QPoint(x, y), GetWindowRect().size())); }

QRect QZWindow::GetWindowRect() const { return m_surface != nullptr ? m_surface->Frame() : QRect(); }

void QZWindow::SetOpacity(int value) {
    // Out-of-range values are clamped, so 300 becomes 255 and -5 becomes 0. Without a surface the
    // value is only remembered.
    const int opacity = std::clamp(value, 0, 255);
    if (opacity == m_opacity) return;
    m_opacity = opacity;
    if (m_surface != nullptr) m_surface->SetConstantAlpha(opacity);
}

void QZWindow::SetTopMost(bool topMost) {
    if (m_surface != nullptr)
        m_surface->SetStacking(topMost ? QZLayeredSurface::Stacking::Above
                                       : QZLayeredSurface::Stacking::Normal);
}

void QZWindow::ShowWindow(bool show) {
    if (m_surface == nullptr || show == m_surface->IsShown()) return;
    // Runs before the render so that whatever the hook changes is already in the first image
    // shown.
    if (show) OnFirstDisplay();
    RenderIfDirty();
    if (show) {
        m_surface->ShowSurface();
    } else {
        m_surface->HideSurface();
    }
}

bool QZWindow::IsVisible() const { return m_surface != nullptr && m_surface->IsShown(); }

// Saves the position while the window still stands where the user left it, then fades, which
// blocks the calling thread until the fade ends. After a fade without m_destroyOnClose the window
// is merely hidden, with its surface and views intact.
void QZWindow::Close() {
    SavePosition();
    if (m_opacity > 0) FadeOut();
    if (m_destroyOnClose) {
        Destroy();
        // Deferred because callers may still be running inside this object, for instance the
        // queued call made by OnSurfaceCloseRequested.
        deleteLater();
    }
}

void QZWindow::OnAboutCommand() {
    if (ZebGetElementEvents().ShowAboutBox()) return;
    QZModalUI::ShowMessageBox(
        {QZString(kAboutTitle), QZString(kNoAboutBoxText), {QZString("OK")}, QZModalUI::Icon::None});
}

void QZWindow::SetCursorShape(Qt::CursorShape shape) {
    if (shape == m_cursorShape || m_surface == nullptr) return;
    m_cursorShape = shape;
    m_surface->setCursor(QCursor(shape));
}

void QZWindow::AddAnimation(QZAnimation* animation) { m_animator.Add(animation); }

void QZWindow::RunAnimationsFor(int milliseconds) {
    m_animator.RunFor(milliseconds, [this] { RenderIfDirty(); });
    RenderIfDirty();
}

// The caller's id is the key and Qt's own timer id is stored beside it. Reusing an id replaces its
// timer; the old one is killed first, or it would keep firing with no entry to match. The data
// pointer is stored as given, so it must stay valid until the timer is killed. If Qt cannot start
// a timer it returns 0 and no entry is made.
void QZWindow::SetTimerCallback(unsigned id, int elapseMs, TimerCallback callback, void* data) {
    KillTimerCallback(id);
    const int qtTimerId = startTimer(ZebClampTimerPeriod(elapseMs), Qt::PreciseTimer);
    if (qtTimerId != 0) m_timers[id] = {callback, data, qtTimerId};
}

void QZWindow::KillTimerCallback(unsigned id) {
    auto found = m_timers.find(id);
    if (found == m_timers.end()) return;
    killTimer(found->second.qtTimerId);
    m_timers.erase(found);
}

void QZWindow::timerEvent(QTimerEvent* event) {
    // An idle QBasicTimer reports id 0, which no running timer has, so this matches only while a
    // tooltip is pending. Stopping it makes the tooltip fire once per start.
    if (event->timerId() == m_tooltipTimer.timerId()) {
        m_tooltipTimer.stop();
        ShowPendingTooltip();
        return;
    }
    for (const auto& [id, entry] : m_timers) {
        if (entry.qtTimerId == event->timerId()) {
            const TimerEntry call = entry;  // the callback may kill or replace its own timer
            call.callback(id, call.data);
            // Leaves the loop at once: the callback may have changed m_timers, so the iterator
            // must not be used again.
            return;
        }
    }
    QObject::timerEvent(event);
}

bool QZWindow::event(QEvent* event) {
    if (event->type() == kRenderRequestEvent) {
        // Cleared before rendering, so an Invalidate made during the render posts a fresh request
        // instead of being lost.
        m_renderRequestPosted = false;
        RenderIfDirty();
        return true;
    }
    if (event->type() == ScreenChangedEvent()) {
        m_screenChangePending = false;
        // The event may have been posted before a Destroy and arrive after it, hence the check.
        if (m_surface != nullptr) OnScreenChanged();
        return true;
    }
    return QObject::event(event);
}

// Both geometry signals are watched on each present screen, and the lambda is copied into the
// screenAdded connection so that screens plugged in later are watched too. Having this window as
// the context object lets Destroy cut the connections.
void QZWindow::WatchScreens() {
    if (qGuiApp == nullptr) return;
    auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { RequestScreenChange(); });
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { RequestScreenChange(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        RequestScreenChange();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { RequestScreenChange(); });
}

void QZWindow::RequestScreenChange() {
    // One change of the display setup can raise several signals, such as both geometry signals of
    // one screen; they end in a single OnScreenChanged from the event loop.
    if (m_screenChangePending) return;
    m_screenChangePending = true;
    QCoreApplication::postEvent(this, new QEvent(ScreenChangedEvent()));
}

void QZWindow::OnSurfaceGeometryChanged(const QRect&) { OnWindowPosChanged(); }

void QZWindow::OnWindowPosChanged() {
    if (!m_dragging) RecordPosition();
}

void QZWindow::OnSurfaceCloseRequested() {
    // Closing may destroy the surface that is asking; do it once that request has returned.
    QMetaObject::invokeMethod(
        this, [this] { Close(); }, Qt::QueuedConnection);
}

bool QZWindow::OnSurfaceInput(QEvent* event) {
    if (m_root == nullptr) return false;
    // A counter rather than a flag, because a handler that runs a nested event loop can receive
    // further input before it returns. While it is above zero, Destroy defers deleting the
    // surface.
    ++m_surfaceDispatchDepth;
    const bool handled = DispatchInput(event);
    // Touches a member after the handlers have run, so they may call Destroy or deleteLater, but
    // must not delete the window outright.
    --m_surfaceDispatchDepth;
    return handled;
}

// Most kinds count as handled even when no view took them. Only the two input-method events report
// what their handler decided, and unlisted types are left to the surface.
bool QZWindow::DispatchInput(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
            HandleMouseMove(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonPress:
            HandleMousePress(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            HandleMouseRelease(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonDblClick:
            // Clicks are counted from the presses themselves.
            return true;
        case QEvent::Leave:
            HandleMouseLeave();
            return true;
        case QEvent::Wheel:
            HandleWheel(static_cast<QWheelEvent*>(event));
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            HandleKey(static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::FocusOut:
            HandleFocusOut();
            return true;
        case QEvent::FocusIn:
            HandleFocusIn();
            return true;
        case QEvent::InputMethod:
            return HandleInputMethod(static_cast<QInputMethodEvent*>(event));
        case QEvent::InputMethodQuery:
            return HandleInputMethodQuery(static_cast<QInputMethodQueryEvent*>(event));
        case QEvent::DragEnter:
            // The cast holds because Qt derives the drag-enter event from QDragMoveEvent.
            DragEnter(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::DragMove:
            HandleDragMove(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::DragLeave:
            DragLeave();
            return true;
        case QEvent::Drop:
            Drop(static_cast<QDropEvent*>(event));
            return true;
        default:
            return false;
    }
}

// One Qt event can yield several messages. The focus view is looked up anew for each, because
// handling one may move the focus, and the loop ends as soon as a handler has closed the window. A
// focus view gets its messages directly; the window's own hooks run only without one.
void QZWindow::HandleKey(QKeyEvent* event) {
    ZebInputState::Get().NoteInput(*event, QCursor::pos());
    for (const ZebKeyMessage& message : ZebTranslateKeyEvent(*event)) {
        // Keys of the system (Alt combinations, F10) never reach the window.
        if (message.system) continue;
        if (QZView* focus = Live(m_keyFocus)) {
            const QZRef<QZView> hold(focus);
            switch (message.kind) {
                case ZebKeyMessage::Kind::KeyDown:
                    focus->OnKeyDown(message);
                    break;
                case ZebKeyMessage::Kind::Char:
                    focus->OnKeyPress(message);
                    break;
                case ZebKeyMessage::Kind::KeyUp:
                    focus->OnKeyUp(message);
                    break;
            }
            if (m_root == nullptr) return;  // the handler closed the window
            continue;
        }
        switch (message.kind) {
            case ZebKeyMessage::Kind::KeyDown:
                // Only remembered here: the OnKeyDown hook waits for the Char message, so a key
                // that produces no character does not call it.
                m_lastKeyCode = message.keyCode;
                break;
            case ZebKeyMessage::Kind::Char:
                m_lastCharacter = message.character;
                // The hook takes no arguments; it reads the key from ZebEvent::Current, which must
                // therefore be set first.
                ZebEvent::Current() = ZebEvent(ZebEvent::kKeyDown, message.character, m_lastKeyCode);
                OnKeyDown();
                break;
            case ZebKeyMessage::Kind::KeyUp:
                ZebEvent::Current() = ZebEvent(ZebEvent::kKeyUp, m_lastCharacter, m_lastKeyCode);
                OnKeyUp();
                break;
        }
        if (m_root == nullptr) return;  // a handler closed the window
    }
}

void QZWindow::HandleWheel(QWheelEvent* event) {
    QZView* focus = Live(m_keyFocus);
    const int delta = event->angleDelta().y();
    // Horizontal wheels (no vertical delta) scroll nothing; the key-focus view scrolls by the
    // system's line count per notch, whatever the delta, and up for a forward turn.
    if (focus == nullptr || focus->GetOpacity() <= 0 || delta == 0) return;
    // With 3 lines per notch, a delta of 120 gives -3 and -120 gives 3; a delta of 240 still gives
    // -3, since only the sign counts.
    int lines = qGuiApp != nullptr ? QGuiApplication::styleHints()->wheelScrollLines() : 3;
    if (delta > 0) lines = -lines;
    const QZRef<QZView> hold(focus);
    focus->OnLineScroll(lines);
}

bool QZWindow::HandleInputMethod(QInputMethodEvent* event) {
    QZView* focus = Live(m_keyFocus);
    // With a focus view, an event that commits no text (composition still under way) counts as
    // handled but is not passed on; without one it is unhandled.
    if (focus == nullptr || event->commitString().isEmpty()) return focus != nullptr;
    const QZRef<QZView> hold(focus);
    focus->OnInputMethodCommit(event->commitString());
    return true;
}

bool QZWindow::HandleInputMethodQuery(QInputMethodQueryEvent* event) {
    QZView* focus = Live(m_keyFocus);
    if (focus == nullptr) return false;
    const QZRef<QZView> hold(focus);
    // Answers each requested property separately. The unsigned bit is shifted out to 0 after the
    // highest position, which ends the loop; a query for two properties makes two calls to the
    // view.
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        const auto query = static_cast<Qt::InputMethodQuery>(bit);
        if (event->queries() & query) event->setValue(query, focus->InputMethodQuery(query));
    }
    event->accept();
    return true;
}

void QZWindow::HandleFocusOut() {
    if (QZView* focus = Live(m_keyFocus)) {
        const QZRef<QZView> hold(focus);
        // Cleared before the call, so the handler already sees a window without key focus.
        m_keyFocus.Reset();
        focus->OnKeyFocusChanged(false);
    }
    // The view's handler may have destroyed the window, in which case the hook is skipped.
    if (m_root != nullptr) OnWindowDeactivated();
}

// Key focus given up in HandleFocusOut is not restored here; a view gets it back through
// SetKeyFocusView.
void QZWindow::HandleFocusIn() { OnWindowActivated(); }
