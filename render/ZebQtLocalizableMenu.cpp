/*
 * Lets the core's relabelling work on a QMenu. The free functions wrap the menu for the length of
 * one call and hand it to the core, whose reads and writes of item texts go through Find, which
 * turns a position or command id into an action.
 */
#include "render/ZebQtLocalizableMenu.h"

#include <QAction>
#include <QMenu>

#include "render/ZebQtString.h"

int ZebQtLocalizableMenu::GetItemCount() const { return static_cast<int>(m_menu.actions().size()); }

bool ZebQtLocalizableMenu::IsSeparator(int position) const {
    const QAction* action = Find(position, true);
    return action != nullptr && action->isSeparator();
}

bool ZebQtLocalizableMenu::GetItemText(int item, bool byPosition, QZString& text) const {
    const QAction* action = Find(item, byPosition);
    if (action == nullptr) return false;
    text = ZebFromQString(action->text());
    return true;
}

void ZebQtLocalizableMenu::SetItemText(int item, bool byPosition, const QZString& text) {
    if (QAction* action = Find(item, byPosition)) action->setText(ZebToQString(text));
}

QAction* ZebQtLocalizableMenu::Find(int item, bool byPosition) const {
    const QList<QAction*> actions = m_menu.actions();
    if (byPosition) return item >= 0 && item < actions.size() ? actions[item] : nullptr;
    for (QAction* action : actions) {
        // Data that is not a number converts to 0, so without isInt a search for id 0 would match
        // it.
        bool isInt = false;
        if (action->data().toInt(&isInt) == item && isInt) return action;
    }
    return nullptr;
}

void ZebLocalizeMenu(QMenu& menu) {
    ZebQtLocalizableMenu wrapped(menu);
    // The cast names the core's overload, which takes the abstract menu.
    ZebLocalizeMenu(static_cast<ZebLocalizableMenu&>(wrapped));
}

void ZebLocalizeMenuItem(QMenu& menu, int item, bool byPosition) {
    ZebQtLocalizableMenu wrapped(menu);
    ZebLocalizeMenuItem(static_cast<ZebLocalizableMenu&>(wrapped), item, byPosition);
}
