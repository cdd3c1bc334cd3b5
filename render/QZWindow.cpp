#include "render/QZWindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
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
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The geometry a window has from its creation until its first render.
const QRect kCreationFrame(-1, -1, 101, 101);

constexpr const char* kAboutTitle = "Quillomatics";
constexpr const char* kNoAboutBoxText = "This Widget does not have an About Box.";

}  // namespace

QZWindow::QZWindow() {
    animatorTimer_ = std::make_unique<ZebQtWindowTimer>([this] {
        animator_.OnTimer();
        RenderIfDirty();
    });
    animator_.SetTimerCallback(&ZebDriveWindowTimer, animatorTimer_.get());
}

QZWindow::~QZWindow() {
    Destroy();
    // The animator goes before its timer: its destructor stops the timer through the callback.
    animator_.SetTimerCallback(nullptr, nullptr);
}

bool QZWindow::Create(QZWindow* parent) {
    if (surface_ != nullptr) return false;
    QZLayeredSurface::Client& client = *this;
    surface_ = std::make_unique<QZLayeredSurface>(client);
    if (parent != nullptr && parent->surface_ != nullptr)
        surface_->setTransientParent(parent->surface_.get());
    surface_->SetFrame(kCreationFrame);
    root_ = new QZContainerView();
    root_->SetWindow(this);
    animator_.SetTimerCallback(&ZebDriveWindowTimer, animatorTimer_.get());
    WatchScreens();
    return true;
}

void QZWindow::Destroy() {
    if (surface_ == nullptr) return;
    animator_.SetTimerCallback(nullptr, nullptr);
    animatorTimer_->Stop();
    tooltipTimer_.stop();
    for (auto& [id, entry] : timers_) killTimer(entry.qtTimerId);
    timers_.clear();
    if (QZView* focus = Live(keyFocus_)) {
        const QZViewRef hold = std::move(keyFocus_);
        focus->OnKeyFocusChanged(false);
    }
    hover_.Reset();
    pressed_.Reset();
    dragTarget_.Reset();
    tooltipView_.Reset();
    dragging_ = false;
    if (QZContainerView* root = std::exchange(root_, nullptr)) {
        root->SetWindow(nullptr);
        root->Release();
    }
    if (qGuiApp != nullptr) {
        disconnect(qGuiApp, nullptr, this, nullptr);
        for (QScreen* screen : QGuiApplication::screens()) disconnect(screen, nullptr, this, nullptr);
    }
    surface_->DetachClient();
    surface_->HideSurface();
    if (surfaceDispatchDepth_ > 0) {
        // A handler destroyed the window while its surface is still delivering that input: the surface
        // goes once the delivery has returned.
        surface_.release()->deleteLater();
    } else {
        surface_.reset();
    }
}

QZView* QZWindow::Live(QZViewRef& view) const {
    if (view && view->GetWindow() != this) view.Reset();
    return view.get();
}

void QZWindow::AddView(QZView* view) {
    if (root_ != nullptr) root_->AddSubview(view);
}

void QZWindow::RemoveView(QZView* view) {
    if (root_ != nullptr) root_->RemoveSubview(view);
}

QZView* QZWindow::ViewAtPoint(int x, int y, int kind) const {
    if (root_ == nullptr) return nullptr;
    const std::vector<QZView*>& views = root_->GetSubviews();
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
    QZView* current = Live(keyFocus_);
    if (view == current) return;
    QZViewRef old = std::move(keyFocus_);
    keyFocus_ = QZViewRef(view);
    if (old) old->OnKeyFocusChanged(false);
    if (view != nullptr) view->OnKeyFocusChanged(true);
}

void QZWindow::Invalidate() {
    dirty_ = true;
    ++renderRequests_;
    QCoreApplication::postEvent(this, new QEvent(kRenderRequestEvent));
}

void QZWindow::RenderIfDirty() {
    if (dirty_) Render();
}

QImage QZWindow::GetPresentedImage() const {
    return surface_ != nullptr ? surface_->PresentedImage() : QImage();
}

bool QZWindow::SetFrame(const QRect& frame) {
    if (surface_ == nullptr) return false;
    const bool changed = frame != surface_->Frame();
    surface_->SetFrame(frame);
    // The surface reports real changes itself; an unchanged frame still counts as a placement.
    if (!changed) OnWindowPosChanged();
    return true;
}

void QZWindow::MoveTo(int x, int y) { SetFrame(QRect(QPoint(x, y), GetWindowRect().size())); }

QRect QZWindow::GetWindowRect() const { return surface_ != nullptr ? surface_->Frame() : QRect(); }

void QZWindow::SetOpacity(int value) {
    const int opacity = std::clamp(value, 0, 255);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    if (surface_ != nullptr) surface_->SetConstantAlpha(opacity);
}

void QZWindow::SetTopMost(bool topMost) {
    if (surface_ != nullptr)
        surface_->SetStacking(topMost ? QZLayeredSurface::Stacking::Above
                                      : QZLayeredSurface::Stacking::Normal);
}

void QZWindow::ShowWindow(bool show) {
    if (surface_ == nullptr || show == surface_->IsShown()) return;
    if (show) OnFirstDisplay();
    RenderIfDirty();
    if (show) {
        surface_->ShowSurface();
    } else {
        surface_->HideSurface();
    }
}

bool QZWindow::IsVisible() const { return surface_ != nullptr && surface_->IsShown(); }

void QZWindow::Close() {
    SavePosition();
    if (opacity_ > 0) FadeOut();
    if (destroyOnClose_) {
        Destroy();
        deleteLater();
    }
}

void QZWindow::OnAboutCommand() {
    if (ZebGetElementEvents().ShowAboutBox()) return;
    QZModalUI::ShowMessageBox(
        {QZString(kAboutTitle), QZString(kNoAboutBoxText), {QZString("OK")}, QZModalUI::Icon::None});
}

void QZWindow::SetCursorShape(Qt::CursorShape shape) {
    if (shape == cursorShape_ || surface_ == nullptr) return;
    cursorShape_ = shape;
    surface_->setCursor(QCursor(shape));
}

void QZWindow::AddAnimation(QZAnimation* animation) { animator_.Add(animation); }

void QZWindow::RunAnimationsFor(int milliseconds) {
    animator_.RunFor(milliseconds);
    RenderIfDirty();
}

void QZWindow::SetTimerCallback(unsigned id, int elapseMs, TimerCallback callback, void* data) {
    KillTimerCallback(id);
    const int qtTimerId = startTimer(ZebClampTimerPeriod(elapseMs), Qt::PreciseTimer);
    if (qtTimerId != 0) timers_[id] = {callback, data, qtTimerId};
}

void QZWindow::KillTimerCallback(unsigned id) {
    auto found = timers_.find(id);
    if (found == timers_.end()) return;
    killTimer(found->second.qtTimerId);
    timers_.erase(found);
}

void QZWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == tooltipTimer_.timerId()) {
        tooltipTimer_.stop();
        ShowPendingTooltip();
        return;
    }
    for (const auto& [id, entry] : timers_) {
        if (entry.qtTimerId == event->timerId()) {
            const TimerEntry call = entry;  // the callback may kill or replace its own timer
            call.callback(id, call.data);
            return;
        }
    }
    QObject::timerEvent(event);
}

bool QZWindow::event(QEvent* event) {
    if (event->type() == kRenderRequestEvent) {
        RenderIfDirty();
        return true;
    }
    if (event->type() == ScreenChangedEvent()) {
        screenChangePending_ = false;
        if (surface_ != nullptr) OnScreenChanged();
        return true;
    }
    return QObject::event(event);
}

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
    if (screenChangePending_) return;
    screenChangePending_ = true;
    QCoreApplication::postEvent(this, new QEvent(ScreenChangedEvent()));
}

void QZWindow::OnSurfaceGeometryChanged(const QRect&) { OnWindowPosChanged(); }

void QZWindow::OnWindowPosChanged() {
    if (!dragging_) RecordPosition();
}

void QZWindow::OnSurfaceCloseRequested() {
    // Closing may destroy the surface that is asking; do it once that request has returned.
    QMetaObject::invokeMethod(
        this, [this] { Close(); }, Qt::QueuedConnection);
}

bool QZWindow::OnSurfaceInput(QEvent* event) {
    if (root_ == nullptr) return false;
    ++surfaceDispatchDepth_;
    const bool handled = DispatchInput(event);
    --surfaceDispatchDepth_;
    return handled;
}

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
        case QEvent::DragEnter:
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

void QZWindow::HandleKey(QKeyEvent* event) {
    ZebInputState::Get().NoteInput(*event, QCursor::pos());
    for (const ZebKeyMessage& message : ZebTranslateKeyEvent(*event)) {
        // Keys of the system (Alt combinations, F10) never reach the window.
        if (message.system) continue;
        if (QZView* focus = Live(keyFocus_)) {
            const QZViewRef hold(focus);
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
            if (root_ == nullptr) return;  // the handler closed the window
            continue;
        }
        switch (message.kind) {
            case ZebKeyMessage::Kind::KeyDown:
                lastKeyCode_ = message.keyCode;
                break;
            case ZebKeyMessage::Kind::Char:
                lastCharacter_ = message.character;
                ZebEvent::Current() = ZebEvent(ZebEvent::kKeyDown, message.character, lastKeyCode_);
                OnKeyDown();
                break;
            case ZebKeyMessage::Kind::KeyUp:
                ZebEvent::Current() = ZebEvent(ZebEvent::kKeyUp, lastCharacter_, lastKeyCode_);
                OnKeyUp();
                break;
        }
        if (root_ == nullptr) return;  // a handler closed the window
    }
}

void QZWindow::HandleWheel(QWheelEvent* event) {
    QZView* focus = Live(keyFocus_);
    const int delta = event->angleDelta().y();
    // Horizontal wheels (no vertical delta) scroll nothing; the key-focus view scrolls by the
    // system's line count per notch, whatever the delta, and up for a forward turn.
    if (focus == nullptr || focus->GetOpacity() <= 0 || delta == 0) return;
    int lines = qGuiApp != nullptr ? QGuiApplication::styleHints()->wheelScrollLines() : 3;
    if (delta > 0) lines = -lines;
    const QZViewRef hold(focus);
    focus->OnLineScroll(lines);
}

void QZWindow::HandleFocusOut() {
    if (QZView* focus = Live(keyFocus_)) {
        const QZViewRef hold(focus);
        keyFocus_.Reset();
        focus->OnKeyFocusChanged(false);
    }
}
