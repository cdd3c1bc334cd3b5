#pragma once
// ZebPreferencesDialog: a preferences dialog made for one preference set, as the preference set
// sees it. The application shell implements it on its dialog.
// Thread: the user-interface thread.

class ZebPreferencesDialog {
public:
    virtual ~ZebPreferencesDialog() = default;
    // Runs the dialog modally; true when the user confirmed and the values were written back
    // into the set's preferences.
    virtual bool RunModal() = 0;
    // Raises the running dialog above other windows.
    virtual void BringToFront() = 0;
};
