#pragma once
// ZebObjWindow: the element of a widget window. It owns the window's widget window (made by the
// installed element factory) and forwards position, size, opacity, visibility, level and lock to
// it; it keeps the title and the shadow flag itself, and it makes the fade and move animations of
// the window that script animations run.
//
// Levels: the widget window stores 1 below other windows, 2 normal, 3 above them, 4 floating (above
// and ignoring the mouse), 5 only in the Lumivane mode; the element reports them as 2 to 6 (any
// other stored value as 3). Showing the element while the widget is still loading only records the
// flag (the load shows the window), and a Lumivane-level window stays hidden outside that mode.
// Without a widget window the element keeps its geometry, opacity and visibility itself.
// Owned by the widget runtime. Thread: the user-interface thread.
#include "core/QZString.h"
#include "core/ZebElementWindow.h"
#include "core/ZebWindowElement.h"

class ZebObjWindow : public ZebWindowElement {
public:
    // The widget window's levels.
    static constexpr int kLevelBelow = 1;
    static constexpr int kLevelNormal = 2;
    static constexpr int kLevelTopMost = 3;
    static constexpr int kLevelFloating = 4;
    static constexpr int kLevelLumivane = 5;
    // The element's code of a level: the level plus one.
    static constexpr int kLevelCodeLumivane = kLevelLumivane + 1;

    // A window element with a new widget window from the installed factory.
    ZebObjWindow();
    ~ZebObjWindow() override;

    int GetHOffset() const override;
    void SetHOffset(int hOffset) override;
    int GetVOffset() const override;
    void SetVOffset(int vOffset) override;
    int GetWidth() const override;
    void SetWidth(int width) override;
    int GetHeight() const override;
    void SetHeight(int height) override;
    int GetOpacity() const override;
    void SetOpacity(int opacity) override;
    // Stores the flag; once the widget is loaded also shows or hides the window (fading).
    bool SetVisible(bool visible) override;
    // From the current opacity to the target, easing linearly; the third argument is ignored.
    QZRef<ZebElementAnimation> Fade(int targetOpacity, int durationMs, int ignored) override;
    // From the current offsets to (x, y) with the easing kind.
    QZRef<ZebElementAnimation> MoveTo(int x, int y, int durationMs, int easing) override;

    const QZString& GetTitle() const noexcept { return m_title; }
    void SetTitle(const QZString& title) { m_title = title; }
    bool GetShadow() const noexcept { return m_shadow; }
    void SetShadow(bool shadow) noexcept { m_shadow = shadow; }

    // The element's level code (2 to 6).
    int GetLevel() const;
    // "below", "topMost", "floating", "lumivane" or "normal".
    QZString GetLevelName() const;
    void SetLevelByName(const QZString& level) override;
    void RestorePosition();
    void SetLocked(bool locked) override;

    ZebElementWindow* GetWidgetWindow() const override { return m_window.get(); }
    void MarkMainWidgetWindow() override;
    void SetWidgetWindowName(const QZString& name) override;

private:
    QZString m_title;
    bool m_shadow = true;
    ZebElementWindowPtr m_window;
};
