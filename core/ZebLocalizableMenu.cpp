/*
 * Uses each item's current text as the key of its localised replacement, so items with no text, or
 * not found, are left as they are.
 */
#include "core/ZebLocalizableMenu.h"

#include "core/ZebLocalizedString.h"

void ZebLocalizeMenuItem(ZebLocalizableMenu& menu, int item, bool byPosition) {
    QZString text;
    if (menu.GetItemText(item, byPosition, text) && !text.IsEmpty())
        menu.SetItemText(item, byPosition, ZebLocalizedString(text));
}

void ZebLocalizeMenu(ZebLocalizableMenu& menu) {
    const int count = menu.GetItemCount();
    for (int position = 0; position < count; ++position) {
        if (!menu.IsSeparator(position)) ZebLocalizeMenuItem(menu, position, true);
    }
}
