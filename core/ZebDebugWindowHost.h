#pragma once
// ZebDebugWindowHost: what the widget's saved preferences need of the process's debug window - its
// current rectangle (to remember it) and the rectangle to open at next time. The application shell
// installs its host at start-up; until then the neutral host has no window, so nothing is saved and
// a saved rectangle is dropped.
// Thread: the user-interface thread, which owns the debug window.
#include "core/QZEdgeRect.h"

class ZebDebugWindowHost {
public:
    virtual ~ZebDebugWindowHost() = default;
    // The debug window's rectangle (the window is created when it does not exist yet); false when
    // there is no debug window to be had.
    virtual bool GetWindowRect(QZEdgeRect& rect) = 0;
    // The rectangle the debug window takes when it opens.
    virtual void SetSavedWindowRect(const QZEdgeRect& rect) = 0;
};

// Installs the host (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetDebugWindowHost(ZebDebugWindowHost* host) noexcept;
// The installed host, or the neutral one.
ZebDebugWindowHost& ZebGetDebugWindowHost() noexcept;
