#pragma once
// A QMenu as the core's menu relabelling sees it: its actions by position, or by the command id an
// action carries in its data (an int). A sub-menu counts as one item, titled by its action.
// Thread: the user-interface thread, which owns the menu.
#include "core/ZebLocalizableMenu.h"

class QAction;
class QMenu;

class ZebQtLocalizableMenu final : public ZebLocalizableMenu {
public:
    // The menu must outlive the wrapper.
    explicit ZebQtLocalizableMenu(QMenu& menu) : m_menu(menu) {}

    int GetItemCount() const override;
    bool IsSeparator(int position) const override;
    bool GetItemText(int item, bool byPosition, QZString& text) const override;
    void SetItemText(int item, bool byPosition, const QZString& text) override;

private:
    QAction* Find(int item, bool byPosition) const;

    QMenu& m_menu;
};

// Relabels the menu's items (not those of its sub-menus) with their localised texts.
void ZebLocalizeMenu(QMenu& menu);
// Relabels one item, by position or by command id.
void ZebLocalizeMenuItem(QMenu& menu, int item, bool byPosition);
