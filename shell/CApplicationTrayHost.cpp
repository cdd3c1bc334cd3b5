/*
 * Connects the tray's menu and window to the manager by passing their requests on to CApplication,
 * or to the shell helpers for folders, links and updates. It keeps no state beyond the reference
 * to the application, so the answers reflect the manager's lists at the moment of the call.
 * StartManager creates it once the tray endpoint is claimed.
 */
#include "shell/CApplicationTrayHost.h"

#include "script/utilities/ZebShellOpen.h"
#include "shell/CApplication.h"
#include "shell/ZebShellWindows.h"

namespace {

// Copies the records in list order into the tray's own type, so later changes to the manager's
// lists do not alter a result already handed out.
ZebTrayHost::Widgets Held(const CApplication::WidgetList& list) {
    ZebTrayHost::Widgets widgets;
    widgets.reserve(list.size());
    for (ZebWidget* record : list) widgets.emplace_back(record);
    return widgets;
}

}  // namespace

ZebTrayHost::Widgets CApplicationTrayHost::GetRunningWidgets() {
    CApplication::WidgetList list;
    m_application.GetRunningWidgets(list);
    return Held(list);
}

ZebTrayHost::Widgets CApplicationTrayHost::GetRecentWidgets() {
    CApplication::WidgetList list;
    m_application.GetRecentWidgets(list);
    return Held(list);
}

bool CApplicationTrayHost::IsWidgetLoaded(const ZebWidget& widget) {
    return m_application.IsWidgetLoaded(&widget);
}

bool CApplicationTrayHost::IsWidgetProcessRunning(const ZebWidget& widget) {
    return m_application.IsWidgetProcessRunning(&widget);
}

// Only moves the widget between the lists and tells the automation service; no process is asked to
// quit.
void CApplicationTrayHost::WidgetIsClosing(ZebWidget& widget) { m_application.WidgetIsClosing(&widget); }

// Returns at once: the quit request is posted, and a timer ends the process if it does not follow.
void CApplicationTrayHost::CloseWidget(ZebWidget& widget) { m_application.CloseWidget(&widget); }

void CApplicationTrayHost::ShowWidget(ZebWidget& widget) { m_application.ShowWidget(&widget); }

void CApplicationTrayHost::ShowWidgetPreferences(ZebWidget& widget) {
    m_application.ShowWidgetPreferencesOf(&widget);
}

void CApplicationTrayHost::RevealWidget(const QZString& path) { (void)ZebRevealInExplorer(path); }

void CApplicationTrayHost::OpenDocumentFile(const QZString& path) { m_application.OpenDocumentFile(path); }

// Does not wait for the widget to end. One that is already running is closed and started anew.
void CApplicationTrayHost::LaunchWidget(const QZString& path) { m_application.LaunchWidget(path, false); }

void CApplicationTrayHost::ClearRecentWidgets() { m_application.ClearRecentWidgets(); }

void CApplicationTrayHost::ShowEngineAboutBox() { m_application.OnAbout(); }

bool CApplicationTrayHost::IsLumivaneActive() { return m_application.IsLumivaneActive(); }

void CApplicationTrayHost::ToggleLumivane() { m_application.OnLumivaneCommand(); }

// The Lumivane settings dialog arrives with the Lumivane mode's own part of the shell.
bool CApplicationTrayHost::IsLumivaneSettingsOpen() { return false; }

void CApplicationTrayHost::ShowLumivanePreferences() {}

void CApplicationTrayHost::CheckForUpdate() { ZebGetShellWindows().CheckForUpdate(false); }

void CApplicationTrayHost::OpenURL(const QZString& url) { (void)ZebOpenURL(url); }

// The quit is queued, so the tray code that called this finishes first.
void CApplicationTrayHost::Quit() { m_application.PostQuitRequest(0); }
