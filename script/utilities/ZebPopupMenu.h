#pragma once
// The script's popup menu: the widget window the user last clicked shows the items as a menu at a
// point of that window and runs the "onSelect" action of the one chosen, before the call returns.
// Without items, or when no widget window of the process has been clicked (or the one clicked is
// gone), nothing is shown.
// Thread: the user-interface thread.
#include <vector>

class ZebObjContextMenuItem;

void ZebPopupMenu(const std::vector<ZebObjContextMenuItem*>& items, int x, int y);
