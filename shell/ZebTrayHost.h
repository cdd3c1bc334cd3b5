#pragma once
// ZebTrayHost: what the tray icon and its menu ask of the manager - its loaded (running) and recent
// widget lists, whether a widget's process still runs, and the commands the menu gives: closing,
// showing, revealing and opening widgets, the widget's preferences, the recent list's clearing, the
// engine's about box, the Lumivane mode and its settings, the update check, web pages and the end of
// the manager. The application object is the host; tests bring their own.
// Thread: the user-interface thread.
#include <vector>

#include "core/QZRef.h"
#include "core/QZString.h"
#include "core/ZebWidget.h"

class ZebTrayHost {
public:
    using Widgets = std::vector<QZRef<ZebWidget>>;

    virtual ~ZebTrayHost() = default;

    // Copies of the lists, in their order.
    virtual Widgets GetRunningWidgets() = 0;
    virtual Widgets GetRecentWidgets() = 0;
    // Whether the record is still an entry of the loaded list.
    virtual bool IsWidgetLoaded(const ZebWidget& widget) = 0;
    virtual bool IsWidgetProcessRunning(const ZebWidget& widget) = 0;
    // Moves a loaded widget whose process has gone to the recent list.
    virtual void WidgetIsClosing(ZebWidget& widget) = 0;

    virtual void CloseWidget(ZebWidget& widget) = 0;
    virtual void ShowWidget(ZebWidget& widget) = 0;
    virtual void ShowWidgetPreferences(ZebWidget& widget) = 0;
    // Shows the file selected in the file manager.
    virtual void RevealWidget(const QZString& path) = 0;
    // Starts the widget of a recent entry.
    virtual void OpenDocumentFile(const QZString& path) = 0;
    // Starts the widget the open dialog chose, without waiting for it.
    virtual void LaunchWidget(const QZString& path) = 0;
    virtual void ClearRecentWidgets() = 0;

    virtual void ShowEngineAboutBox() = 0;
    virtual bool IsLumivaneActive() = 0;
    virtual void ToggleLumivane() = 0;
    virtual bool IsLumivaneSettingsOpen() = 0;
    virtual void ShowLumivanePreferences() = 0;
    // The update check the user asked for.
    virtual void CheckForUpdate() = 0;
    virtual void OpenURL(const QZString& url) = 0;
    // Ends the manager's event loop.
    virtual void Quit() = 0;
};
