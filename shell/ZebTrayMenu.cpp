/*
 * Turns a tree of menu items into QMenu entries, or into indented text, by walking it recursively:
 * a submenu's items go through the same function one level down.
 */
#include "shell/ZebTrayMenu.h"

#include <QAction>
#include <QMenu>

#include "render/ZebQtString.h"

namespace {

void Describe(const ZebTrayMenuItems& items, int depth, std::string& out) {
    for (const ZebTrayMenuItem& item : items) {
        // Two spaces per level, so an item in a submenu of a submenu starts after four.
        out.append(static_cast<size_t>(depth) * 2, ' ');
        if (item.kind == ZebTrayMenuItem::Kind::kSeparator) {
            out += "-\n";
            continue;
        }
        out += item.text.ToStdString();
        if (item.kind == ZebTrayMenuItem::Kind::kSubmenu) out += " >";
        if (!item.enabled) out += " (disabled)";
        if (item.checked) out += " (checked)";
        out += '\n';
        if (item.kind == ZebTrayMenuItem::Kind::kSubmenu) Describe(item.items, depth + 1, out);
    }
}

}  // namespace

void ZebFillTrayMenu(QMenu& menu, const ZebTrayMenuItems& items) {
    // The actions and submenus of the last opening go.
    menu.clear();
    // clear() deletes the menu's own actions, but a submenu is a child object of the menu and
    // would stay, so repeated openings would pile up submenus.
    for (QMenu* submenu : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete submenu;
    for (const ZebTrayMenuItem& item : items) {
        switch (item.kind) {
            case ZebTrayMenuItem::Kind::kSeparator:
                menu.addSeparator();
                break;
            case ZebTrayMenuItem::Kind::kSubmenu: {
                QMenu* submenu = menu.addMenu(ZebToQString(item.text));
                submenu->setEnabled(item.enabled);
                ZebFillTrayMenu(*submenu, item.items);
                break;
            }
            case ZebTrayMenuItem::Kind::kCommand: {
                QAction* action = menu.addAction(ZebToQString(item.text));
                action->setData(static_cast<int>(item.command));
                action->setEnabled(item.enabled);
                action->setCheckable(item.checkable);
                action->setChecked(item.checked);
                // The connection keeps its own copy of the handler and ends with the action, so
                // the item list may go once the menu is filled. An empty handler is not connected,
                // as calling one throws.
                if (item.activate) QObject::connect(action, &QAction::triggered, action, item.activate);
                break;
            }
        }
    }
}

QZString ZebDescribeTrayMenu(const ZebTrayMenuItems& items) {
    std::string out;
    Describe(items, 0, out);
    return QZString(std::string_view(out));
}
