#pragma once
// ZebTrayIcon: what the manager needs of its notification-area icon - to add it once the version
// handling of the start is done, to remove it at the end, and to show a balloon text at it. The
// tray window brings its icon and installs it at start-up; until then the neutral icon shows
// nothing, and a balloon text only reaches the log.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebTrayIcon {
public:
    virtual ~ZebTrayIcon() = default;
    virtual void AddTrayIcon() = 0;
    virtual void RemoveTrayIcon() = 0;
    virtual void ShowBalloon(const QZString& text) = 0;
};

// Installs the icon (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetTrayIcon(ZebTrayIcon* icon) noexcept;
ZebTrayIcon& ZebGetTrayIcon() noexcept;
