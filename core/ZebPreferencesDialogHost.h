#pragma once
// ZebPreferencesDialogHost: what a preference set needs of the application shell to show its
// dialog - the widget's main window shown first, the process-wide "a preferences dialog is open"
// flag, and the dialog itself. The shell installs its host at start-up; until then the neutral
// host makes no dialog, so showing preferences reports "not confirmed" and changes nothing.
// Thread: the user-interface thread.
#include <memory>

#include "core/ZebPreferencesDialog.h"

class ZebPreferenceSet;

class ZebPreferencesDialogHost {
public:
    virtual ~ZebPreferencesDialogHost() = default;
    // Shows (or hides) the widget's main window.
    virtual void ShowMainWidgetWindow(bool show) = 0;
    // Sets the process-wide flag that a preferences dialog is open.
    virtual void SetPreferencesDialogOpen(bool open) = 0;
    // A dialog over the set (no widget context, no parent), or null when none can be made.
    virtual std::unique_ptr<ZebPreferencesDialog> CreateDialog(ZebPreferenceSet& set) = 0;
};

// Installs the host (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetPreferencesDialogHost(ZebPreferencesDialogHost* host) noexcept;
// The installed host, or the neutral one.
ZebPreferencesDialogHost& ZebGetPreferencesDialogHost() noexcept;
