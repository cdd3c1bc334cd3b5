#pragma once
// ZebWindowElement: what the widget runtime and the view elements need of a window element beyond
// the element base - its widget window (which shows the views), marking that window as the widget's
// main one, naming it (the name its saved positions are kept under), and the built-in window
// preferences (level by name, locked flag). The window element derives from this and forwards each
// call to the widget window it owns; visibility and opacity are the base's virtual accessors.
// Owned by the widget runtime.
// Thread: the user-interface thread.
#include "core/QZString.h"
#include "core/ZebObject.h"

class ZebElementWindow;

class ZebWindowElement : public ZebObject {
public:
    ZebWindowElement() = default;

    // The widget window, or null when there is none (no rendering layer, or an element that stands
    // in for a window).
    virtual ZebElementWindow* GetWidgetWindow() const { return nullptr; }
    // Marks the widget window as the widget's main window.
    virtual void MarkMainWidgetWindow() = 0;
    // The name under which the widget window stores its positions; empty stores none.
    virtual void SetWidgetWindowName(const QZString& name) = 0;
    // "desktop" or "below", "normal", "topMost", "floating", "lumivane" (without case); any other
    // word means "normal".
    virtual void SetLevelByName(const QZString& level) = 0;
    virtual void SetLocked(bool locked) = 0;
};
