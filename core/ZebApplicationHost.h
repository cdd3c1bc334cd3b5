#pragma once
// ZebApplicationHost: what the element objects and the widget windows ask of the application -
// whether the Lumivane mode (every widget over a dimmed screen) is on, whether the widget
// preferences dialog is open, the name of the widget record the process runs, the widget
// preferences command and the request to close the widget. The application shell installs its
// host at start-up; until then the neutral host answers "off", "closed" and "no widget record", and
// the two commands do nothing.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebApplicationHost {
public:
    virtual ~ZebApplicationHost() = default;
    virtual bool IsLumivaneActive() = 0;
    virtual bool IsPreferencesDialogOpen() = 0;
    // The current widget record's name; false when the process has no widget record.
    virtual bool GetCurrentWidgetName(QZString& name) = 0;
    // Shows the widget's preferences.
    virtual void ShowWidgetPreferences() = 0;
    // Asks the application to close the widget once the running handler has returned.
    virtual void PostCloseRequest() = 0;
};

// Installs the host (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetApplicationHost(ZebApplicationHost* host) noexcept;
// The installed host, or the neutral one.
ZebApplicationHost& ZebGetApplicationHost() noexcept;
