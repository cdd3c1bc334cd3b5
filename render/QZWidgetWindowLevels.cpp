// QZWidgetWindow: window levels and the Lumivane mode.
#include "core/ZebObjWindow.h"
#include "render/QZLayeredSurface.h"
#include "render/QZWidgetWindow.h"

namespace {

// How a level stacks the window among the others.
QZLayeredSurface::Stacking StackingOf(int level) {
    switch (level) {
        case QZWidgetWindow::kLevelBelow:
            return QZLayeredSurface::Stacking::Below;
        case QZWidgetWindow::kLevelNormal:
            return QZLayeredSurface::Stacking::Normal;
        default:
            return QZLayeredSurface::Stacking::Above;
    }
}

bool IsKnownLevel(int level) {
    return level >= QZWidgetWindow::kLevelBelow && level <= QZWidgetWindow::kLevelLumivane;
}

}  // namespace

void QZWidgetWindow::SetLevel(int level) {
    if (level == 0) level = kLevelNormal;
    if (level == m_level) return;
    m_level = level;
    // Applied at the next render; in the Lumivane mode levels wait for the mode to end.
    if (!m_lumivaneMode) Invalidate();
}

void QZWidgetWindow::ApplyLevel(bool force) {
    ProcessRecords& records = Records();
    if (m_element == nullptr || m_lumivaneMode || records.applyingLevel) return;
    if (m_level == m_appliedLevel && !force) return;
    records.applyingLevel = true;
    const int previous = m_appliedLevel;
    if (QZLayeredSurface* surface = GetSurface(); surface != nullptr && IsKnownLevel(m_level)) {
        // The desktop level is a window-manager hint here, so leaving it needs no reparenting.
        surface->SetClickThrough(m_level == kLevelFloating);
        surface->SetStacking(StackingOf(m_level));
    }
    if (m_level == kLevelLumivane) {
        ShowWindowAnimated(kShowHide);
    } else if (previous != kLevelLumivane && m_element != nullptr && m_element->GetVisible()) {
        // Shows a window that is hidden; one leaving the Lumivane level stays hidden until it is shown.
        ShowWindowAnimated(kShowShow);
    }
    m_appliedLevel = m_level;
    records.applyingLevel = false;
}

void QZWidgetWindow::SetLumivaneMode(bool on) {
    if (on == m_lumivaneMode) return;
    m_lumivaneMode = on;
    if (m_element == nullptr) return;
    const HandlerScope scope(*this);
    if (on) {
        RunGlobalAction("onLumivaneActivated", "Global/onLumivaneActivated");
        if (m_element == nullptr) return;
        if (m_level == kLevelLumivane) {
            if (m_element->GetVisible()) ShowWindowAnimated(kShowShow);
        } else if (QZLayeredSurface* surface = GetSurface()) {
            surface->SetClickThrough(false);
            surface->SetStacking(QZLayeredSurface::Stacking::Above);
            surface->Raise();
        }
    } else {
        RunGlobalAction("onLumivaneDeactivated", "Global/onLumivaneDeactivated");
        if (m_element == nullptr) return;
        if (m_level == kLevelLumivane) {
            ShowWindowAnimated(kShowHide);
        } else {
            ApplyLevel(true);
        }
    }
}

void QZWidgetWindow::SetLumivaneModeOfAll(bool on) {
    // A handler may close windows: each is looked up again before it is switched.
    const std::vector<QZWidgetWindow*> windows = Records().windows;
    for (QZWidgetWindow* window : windows) {
        if (IsLive(window)) window->SetLumivaneMode(on);
    }
}

bool QZWidgetWindow::IgnoresMouse() { return m_element != nullptr && LevelIgnoresMouse(); }

bool QZWidgetWindow::CanDrag() {
    if (m_element == nullptr) return QZWindow::CanDrag();
    return m_lumivaneMode || !m_locked;
}
