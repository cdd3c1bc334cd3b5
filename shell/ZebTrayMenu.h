#pragma once
// ZebTrayMenu: the tray icon's menu as data, built anew each time the menu opens and then shown
// through a QMenu. Each item carries what it does: the fixed commands their handler, the items of a
// widget (running, its preferences, recent) a reference to that widget's record, so a click acts on
// the widget the item was made for, whatever the lists became meanwhile.
// Thread: the user-interface thread.
#include <functional>
#include <vector>

#include "core/QZRef.h"
#include "core/QZString.h"
#include "core/ZebWidget.h"

class QMenu;

// The commands of the tray menu. The widget items use the first id of their range.
enum class ZebTrayCommand : int {
    kNone = 0,
    kGetMoreWidgets = 33003,
    kOpenWidget = 33005,
    kCheckForUpdates = 33006,
    kQuit = 33007,
    kClearRecent = 33008,
    kWidgetPreferencesPlaceholder = 33009,
    kRevealWidgets = 33014,
    kLumivanePreferences = 33015,
    kAbout = 33017,
    kDebugMode = 33020,
    kRunningWidget = 0x9000,
    kWidgetPreferences = 0xA000,
    kRecentWidget = 0xB000,
};

struct ZebTrayMenuItem {
    enum class Kind { kCommand, kSeparator, kSubmenu };

    Kind kind = Kind::kCommand;
    ZebTrayCommand command = ZebTrayCommand::kNone;
    QZString text;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    // The widget of a widget item.
    QZRef<ZebWidget> widget;
    // What a click does (nothing when empty).
    std::function<void()> activate;
    // A submenu's items.
    std::vector<ZebTrayMenuItem> items;

    static ZebTrayMenuItem Separator() {
        ZebTrayMenuItem item;
        item.kind = Kind::kSeparator;
        return item;
    }
};

using ZebTrayMenuItems = std::vector<ZebTrayMenuItem>;

// Replaces the menu's actions with the items; a click runs the item's activate.
void ZebFillTrayMenu(QMenu& menu, const ZebTrayMenuItems& items);

// One line per item for tests and logs: text, "-" for a separator, a submenu's items indented, with
// " (disabled)" and " (checked)" as they apply.
QZString ZebDescribeTrayMenu(const ZebTrayMenuItems& items);
