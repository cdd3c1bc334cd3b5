#pragma once
// ZebShellWindows: the application's own windows that later parts of the shell bring - the about
// boxes (the widget's and the engine's), and the periodic check for a newer engine. They install
// their implementation at start-up; until then the neutral one shows nothing and checks nothing.
// (The debug window is the shell's own: shell/debug/ZebProcessDebugWindow.h.)
// Thread: the user-interface thread.
class ZebShellWindows {
public:
    virtual ~ZebShellWindows() = default;
    // The widget's about box; false when the widget has none.
    virtual bool ShowWidgetAboutBox() = 0;
    virtual void ShowEngineAboutBox() = 0;
    // The update check; periodic: the silent check of the timer, which honours "SkipVersion".
    virtual void CheckForUpdate(bool periodic) = 0;
};

// Installs the windows (not owned; they must outlive their installation). Null restores the
// neutral ones.
void ZebSetShellWindows(ZebShellWindows* windows) noexcept;
ZebShellWindows& ZebGetShellWindows() noexcept;
