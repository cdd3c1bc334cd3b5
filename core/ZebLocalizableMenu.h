#pragma once
// Relabelling menus in place with the localised engine texts. The menus themselves belong to the
// toolkit of a higher layer, which wraps each one in this small interface; items are found by
// position or by command id.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebLocalizableMenu {
public:
    virtual ~ZebLocalizableMenu() = default;
    virtual int GetItemCount() const = 0;
    virtual bool IsSeparator(int position) const = 0;
    // The text of the item at the position (byPosition) or with the command id; false when there
    // is no such item.
    virtual bool GetItemText(int item, bool byPosition, QZString& text) const = 0;
    virtual void SetItemText(int item, bool byPosition, const QZString& text) = 0;
};

// Replaces a non-empty item text with its localised text.
void ZebLocalizeMenuItem(ZebLocalizableMenu& menu, int item, bool byPosition);
// ZebLocalizeMenuItem by position for every item that is not a separator; the items of sub-menus
// are left alone (the sub-menu's own title is an item and is relabelled).
void ZebLocalizeMenu(ZebLocalizableMenu& menu);
