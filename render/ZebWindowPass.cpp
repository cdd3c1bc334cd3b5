/*
 * Gathers the windows that need a change and hands them to ZebFadeWindows as one batch, which
 * returns once the animations are done. The redraw pass attaches views, renders dirty windows and
 * only then fades in, so a window appears with its content already drawn. The functions that walk
 * the elements hold a DeletionDeferral until they return, because the raw pointers they gather
 * must stay valid while handlers run.
 */
#include "render/ZebWindowPass.h"

#include <optional>
#include <vector>

#include "core/QZRef.h"
#include "core/ZebApplicationHost.h"
#include "core/ZebObjWindow.h"
#include "core/ZebWidgetRuntime.h"
#include "render/FadeAnimation.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebAnimations.h"

namespace {

void SetWindowOpacity(QZWindow& window, int opacity) { window.SetOpacity(opacity); }

std::vector<ZebWindowElement*> AllWindows(ZebWidgetRuntime& runtime) {
    std::vector<ZebWindowElement*> windows;
    runtime.GetAllWindows(windows);
    return windows;
}

}  // namespace

void ZebFadeWindows(const std::vector<ZebWindowFade>& fades) {
    if (fades.empty()) return;
    // Holds the references that keep the animations alive during the run; the list gets only what
    // Get() returns.
    std::vector<QZRef<QZAnimation>> held;
    QZAnimationList animations;
    for (const ZebWindowFade& fade : fades) {
        QZWindow& window = *fade.window;
        // Read before the window is set to 0, since it is where a fade in ends: at 200, fading in
        // runs 0 to 200 and fading out 200 to 0.
        const int opacity = window.GetOpacity();
        if (fade.fadeIn) {
            window.SetOpacity(0);
            window.ShowWindow(true);
        }
        held.push_back(QZRef<FadeAnimation<QZWindow>>::Make(
            fade.fadeIn ? 0 : opacity, fade.fadeIn ? opacity : 0, window, QZWindow::kFadeDurationMs,
            kZebEaseLinear, &SetWindowOpacity));
        animations.push_back(held.back().Get());
    }
    ZebRunAnimationsUntilDone(animations);
    for (const ZebWindowFade& fade : fades) {
        // Hidden only after the whole run, as hiding earlier would cut the fade short.
        if (!fade.fadeIn) fade.window->ShowWindow(false);
    }
}

void ZebFadeInWindows() {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    // Showing runs first-display handlers, which may remove elements: they go after the pass.
    const ZebWidgetRuntime::DeletionDeferral defer(runtime);
    // In a child the mode is a question to the manager: asked once, and only when a window
    // depends on the answer, not on every pass.
    std::optional<bool> lumivane;
    std::vector<ZebWindowFade> fades;
    for (ZebWindowElement* element : AllWindows(runtime)) {
        QZWidgetWindow* window = QZWidgetWindow::Of(element);
        if (window == nullptr || !element->GetVisible() || window->IsVisible()) continue;
        if (window->GetLevel() == QZWidgetWindow::kLevelLumivane) {
            // Empty means not asked yet, so a false answer is remembered as well.
            if (!lumivane) lumivane = ZebGetApplicationHost().IsLumivaneActive();
            if (!*lumivane) continue;
        }
        fades.push_back({window, true});
    }
    ZebFadeWindows(fades);
}

void ZebFadeOutWindows() {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    const ZebWidgetRuntime::DeletionDeferral defer(runtime);
    std::vector<ZebWindowFade> fades;
    for (ZebWindowElement* element : AllWindows(runtime)) {
        QZWidgetWindow* window = QZWidgetWindow::Of(element);
        if (window != nullptr && window->IsVisible()) fades.push_back({window, false});
    }
    ZebFadeWindows(fades);
}

void ZebUpdateCustomView() {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    // A render may show a window, and showing runs handlers that may remove elements.
    const ZebWidgetRuntime::DeletionDeferral defer(runtime);
    // Comes before the rendering so that views attached now are drawn in this same pass.
    runtime.AttachViewsToMainWindow();
    for (ZebWindowElement* element : AllWindows(runtime)) {
        if (QZWidgetWindow* window = QZWidgetWindow::Of(element)) window->RenderIfDirty();
    }
    ZebFadeInWindows();
}

void ZebUpdateNow() { ZebUpdateCustomView(); }

void ZebCloseAllWindows() {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    // Spans the closing too; the deferral inside ZebFadeOutWindows ends with that call.
    const ZebWidgetRuntime::DeletionDeferral defer(runtime);
    ZebFadeOutWindows();
    for (ZebWindowElement* element : AllWindows(runtime)) {
        if (QZWidgetWindow* window = QZWidgetWindow::Of(element)) window->Close();
    }
}
