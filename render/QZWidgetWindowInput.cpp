// QZWidgetWindow: the widget's mouse and key events, focus, resumes from sleep and screen changes.
#include <algorithm>

#include "core/ZebApplicationHost.h"
#include "core/ZebObjWindow.h"
#include "core/ZebWidgetRuntime.h"
#include "render/QZLayeredSurface.h"
#include "render/QZWidgetWindow.h"

namespace {

// Event names of the window's element, built once.
struct WindowEvents {
    QZString mouseDown{"onMouseDown"};
    QZString mouseUp{"onMouseUp"};
    QZString mouseMove{"onMouseMove"};
    QZString multiClick{"onMultiClick"};
    QZString mouseEnter{"onMouseEnter"};
    QZString mouseExit{"onMouseExit"};
    QZString keyDown{"onKeyDown"};
    QZString keyUp{"onKeyUp"};
    QZString gainFocus{"onGainFocus"};
    QZString loseFocus{"onLoseFocus"};
};

const WindowEvents& Events() {
    static const WindowEvents events;
    return events;
}

}  // namespace

bool QZWidgetWindow::WantsMultiClick() {
    if (m_element == nullptr) return QZWindow::WantsMultiClick();
    return ZebWidgetRuntime::Instance().HasEventAction(m_element, Events().multiClick);
}

bool QZWidgetWindow::OnMouseDown(int x, int y) {
    if (m_element == nullptr) return QZWindow::OnMouseDown(x, y);
    const WindowEvents& e = Events();
    // A window that hears about the mouse keeps its presses; one that does not is dragged.
    if (!ElementHasAction(e.mouseDown) && !ElementHasAction(e.mouseUp) && !ElementHasAction(e.mouseMove))
        return false;
    Trigger(e.mouseDown, true);
    return true;
}

bool QZWidgetWindow::OnMouseUp(int x, int y) {
    if (m_element == nullptr) return QZWindow::OnMouseUp(x, y);
    const WindowEvents& e = Events();
    if (!ElementHasAction(e.mouseDown) && !ElementHasAction(e.mouseUp) && !ElementHasAction(e.mouseMove))
        return false;
    Trigger(e.mouseUp, true);
    return true;
}

bool QZWidgetWindow::OnMultiClick(int x, int y, int clicks) {
    if (m_element == nullptr) return QZWindow::OnMultiClick(x, y, clicks);
    if (!WantsMultiClick()) return false;
    Trigger(Events().multiClick, true);
    return true;
}

void QZWidgetWindow::OnMouseEnter() { Trigger(Events().mouseEnter, true); }
void QZWidgetWindow::OnMouseExit() { Trigger(Events().mouseExit, true); }
void QZWidgetWindow::OnKeyDown() { Trigger(Events().keyDown, true); }
void QZWidgetWindow::OnKeyUp() { Trigger(Events().keyUp, true); }

void QZWidgetWindow::OnLeftButtonDown() {
    if (m_element == nullptr) return;
    if (!m_hasFocus) GainFocus();
    // The focus handlers may have removed the window.
    if (m_element != nullptr) Records().lastClicked = this;
}

void QZWidgetWindow::OnLeftButtonUp() {
    if (m_element != nullptr) Records().lastClicked = this;
}

void QZWidgetWindow::OnRightButtonDown(int x, int y) {
    if (m_element != nullptr) ShowContextMenu(x, y);
}

void QZWidgetWindow::OnWindowActivated() {
    if (m_element == nullptr || ZebGetApplicationHost().IsPreferencesDialogOpen()) return;
    // Activation by the window system gains focus only when the window asked for it; a press gains
    // it by itself.
    if (!m_bringToFront) return;
    m_bringToFront = false;
    GainFocus();
}

void QZWidgetWindow::OnWindowDeactivated() {
    if (m_element == nullptr || ZebGetApplicationHost().IsPreferencesDialogOpen()) return;
    LoseFocus();
}

void QZWidgetWindow::GainFocus() {
    if (m_hasFocus || m_element == nullptr) return;
    ProcessRecords& records = Records();
    // Only one window is active at a time: the window system deactivates the one that had focus, and a
    // press can arrive here before that news does. The loss comes first, as it does when the
    // deactivation is told first.
    const std::vector<QZWidgetWindow*> windows = records.windows;
    for (QZWidgetWindow* other : windows) {
        if (other != this && IsLive(other) && other->m_hasFocus) other->LoseFocus();
    }
    if (m_element == nullptr) return;
    if (records.focused == 0) RunGlobalAction("onGainFocus", "Global/OnGainFocus");
    if (m_element == nullptr || m_hasFocus) return;
    ++records.focused;
    m_hasFocus = true;
    Trigger(Events().gainFocus, false);
}

void QZWidgetWindow::LoseFocus() {
    if (!m_hasFocus) return;
    Trigger(Events().loseFocus, false);
    // Destroyed meanwhile: the window left the count then.
    if (!m_hasFocus) return;
    m_hasFocus = false;
    ProcessRecords& records = Records();
    if (records.focused > 0) --records.focused;
    if (records.focused == 0) RunGlobalAction("onLoseFocus", "Global/OnLoseFocus");
}

void QZWidgetWindow::BringToFront() {
    if (m_element == nullptr) return;
    const HandlerScope scope(*this);
    if (!m_element->GetVisible()) m_element->SetVisible(true);
    QZLayeredSurface* surface = GetSurface();
    if (m_element == nullptr || surface == nullptr) return;
    m_bringToFront = true;
    surface->BringToTop();
    // The window system grants the activation later, if at all; when it is active already, the
    // focus is gained now.
    if (surface->isActive()) {
        m_bringToFront = false;
        if (!m_hasFocus) GainFocus();
    }
}

void QZWidgetWindow::OnResumeFromSleep() {
    if (m_element != nullptr) RunGlobalAction("onWakeFromSleep", "Global/OnWakeFromSleep");
}

void QZWidgetWindow::NotifyResumeFromSleep() {
    const std::vector<QZWidgetWindow*> windows = Records().windows;
    for (QZWidgetWindow* window : windows) {
        if (IsLive(window)) window->OnResumeFromSleep();
    }
}

void QZWidgetWindow::OnScreenChanged() {
    QZWindow::OnScreenChanged();
    if (m_element != nullptr) RunGlobalAction("onScreenChanged", "Global/onScreenChanged");
}
