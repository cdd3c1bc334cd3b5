#pragma once
// ZebElementWindow: a window element's widget window as the widget core sees it - the native
// window whose position, size, opacity, level and lock the element forwards, which shows the views
// of the widget's image, text and text-area elements, and which remembers its positions under the
// name the widget runtime gives it. The rendering layer's widget window implements it; the window
// element owns it through the unique pointer below, which disposes of it.
//
// Positions and sizes given here are what the element asks for (-1: placed on first display, sized
// to its content); the frame is where the native window is. Levels: 1 below other windows, 2 normal,
// 3 above them, 4 above and ignoring the mouse, 5 shown only in the Lumivane mode.
// Thread: the user-interface thread.
#include <memory>

#include "core/QZEdgeRect.h"
#include "core/QZString.h"

class ZebElementView;

class ZebElementWindow {
public:
    ZebElementWindow(const ZebElementWindow&) = delete;
    ZebElementWindow& operator=(const ZebElementWindow&) = delete;

    // Destroys the native window; the object itself goes at once, or once the handler of the window
    // that is running returns.
    virtual void Dispose() = 0;

    // The native window's rectangle.
    virtual QZEdgeRect GetWindowFrame() const = 0;
    // Take effect at the next render.
    virtual void SetX(int x) = 0;
    virtual void SetY(int y) = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    // The constant opacity, 0 to 255.
    virtual int GetWindowOpacity() const = 0;
    virtual void SetWindowOpacity(int opacity) = 0;
    // 0 means 2.
    virtual int GetLevel() const = 0;
    virtual void SetLevel(int level) = 0;
    virtual void SetLocked(bool locked) = 0;
    // Reads the remembered position of the window and goes there.
    virtual void RestorePosition() = 0;
    // Fades the window in or out.
    virtual void ShowAnimated(bool show) = 0;
    // The name its positions are kept under; empty keeps none.
    virtual void SetWindowName(const QZString& name) = 0;
    // The widget's first window: it is the application's main widget window and may read the
    // positions older engines stored.
    virtual void MarkMainWidgetWindow() = 0;

    // The view of an element joins or leaves the window's tree.
    virtual void AttachView(ZebElementView& view) = 0;
    virtual void DetachView(ZebElementView& view) = 0;
    // The view that takes the keyboard (null: none).
    virtual void SetKeyFocus(ZebElementView* view) = 0;

    struct Disposer {
        void operator()(ZebElementWindow* window) const {
            if (window != nullptr) window->Dispose();
        }
    };

protected:
    ZebElementWindow() = default;
    // Only Dispose ends a window.
    virtual ~ZebElementWindow() = default;
};

using ZebElementWindowPtr = std::unique_ptr<ZebElementWindow, ZebElementWindow::Disposer>;
