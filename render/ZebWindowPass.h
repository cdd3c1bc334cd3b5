#pragma once
// The redraw and visibility pass over the widget's windows, and the fades of all of them. Scripts
// change elements, elements change their views, and views only mark their window dirty; the pass is
// where those changes reach the screen for the whole widget at once. It runs after every script run
// (through the script layer's redraw hook) and at a few steps of the application: it gives views
// without a window the main window, renders every window whose content changed (and no other), and
// fades in the windows whose element became visible. It never hides a window.
// Every function works on the widget of the process, through its runtime. Fades block the calling
// thread for their 350 ms, all windows of one call fading together.
// Thread: the user-interface thread.
#include <vector>

class QZWindow;

// The redraw pass: views join the main window, dirty windows render, visible elements fade in.
void ZebUpdateCustomView();
// The same pass, under the name the script functions call.
void ZebUpdateNow();
// Fades in every window whose element is visible and whose native window is not (a Lumivane-level
// window only in the Lumivane mode).
void ZebFadeInWindows();
// Fades out every window that is shown.
void ZebFadeOutWindows();
// Fades out the shown windows, then closes every window (in the runtime's order).
void ZebCloseAllWindows();

struct ZebWindowFade {
    QZWindow* window = nullptr;
    bool fadeIn = false;
};
// Fades the windows together, in 350 ms, linearly: a window fading in is shown at opacity 0 and
// fades to its opacity; one fading out fades to 0 and is hidden at the end, keeping opacity 0.
void ZebFadeWindows(const std::vector<ZebWindowFade>& fades);
