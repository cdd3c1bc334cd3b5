/*
 * Passes the items to the last clicked widget window, which shows the menu.
 */
#include "script/utilities/ZebPopupMenu.h"

#include "render/QZWidgetWindow.h"

void ZebPopupMenu(const std::vector<ZebObjContextMenuItem*>& items, int x, int y) {
    if (items.empty()) return;
    if (QZWidgetWindow* window = ZebGetLastClickedWindow()) window->ShowItemsMenu(items, x, y);
}
