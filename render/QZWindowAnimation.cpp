// QZWindow: the synchronous fades and the animated move. They run to their end on the calling
// thread; the surface shows every step at once, so they are seen although no event loop runs.
#include "render/FadeAnimation.h"
#include "render/MoveAnimation.h"
#include "render/QZWindow.h"

namespace {

constexpr int kMoveTenthMs = 100;

void ApplyOpacity(QZWindow& window, int opacity) { window.SetOpacity(opacity); }
void ApplyPosition(QZWindow& window, int x, int y) { window.MoveTo(x, y); }

}  // namespace

void QZWindow::FadeOut() {
    if (!IsVisible()) return;
    const int opacity = m_opacity;
    FadeAnimation<QZWindow> fade(opacity, 0, *this, kFadeDurationMs, kZebEaseLinear, &ApplyOpacity);
    fade.Run();
    ShowWindow(false);
    // The next show starts from the opacity the window had; the window system keeps alpha 0 till then.
    m_opacity = opacity;
}

void QZWindow::FadeIn() {
    if (IsVisible()) return;
    const int opacity = m_opacity;
    if (opacity != 0) {
        m_opacity = 0;
        if (m_surface != nullptr) m_surface->SetConstantAlpha(0);
    }
    ShowWindow(true);
    FadeAnimation<QZWindow> fade(0, opacity, *this, kFadeDurationMs, kZebEaseLinear, &ApplyOpacity);
    fade.Run();
}

void QZWindow::ShowWindowAnimated(int command) {
    RenderIfDirty();
    if (command == kShowHide) {
        FadeOut();
    } else if (command == kShowShow) {
        FadeIn();
    }
}

void QZWindow::AnimatedMoveTo(int x, int y, int tenths, MoveStepCallback stepCallback) {
    const int duration = tenths == 0 ? kMoveTenthMs : tenths * kMoveTenthMs;
    const QPoint from = GetWindowRect().topLeft();
    MoveAnimation<QZWindow> move(from.x(), from.y(), x, y, *this, duration, kZebEaseInOut, &ApplyPosition,
                                 stepCallback);
    move.Run();
}
