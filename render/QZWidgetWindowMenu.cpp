// QZWidgetWindow: the context menu, the items menu of scripts and the choice of an item.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <algorithm>

#include "core/QZRef.h"
#include "core/ZebActionRunner.h"
#include "core/ZebApplicationHost.h"
#include "core/ZebLocalizedString.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebObjWindow.h"
#include "core/ZebRegistry.h"
#include "core/ZebViewElement.h"
#include "core/ZebWidgetRuntime.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebElementEvents.h"
#include "render/ZebQtString.h"

namespace {

constexpr const char* kSeparatorTitle = "-";
constexpr const char* kSelectLabel = "ContextMenuItem/onSelect";

// Returns the command id of the chosen entry, or 0 when the menu is dismissed or cannot be shown;
// the callers run nothing on 0.
unsigned PopUp(QZWidgetWindow&, const ZebMenu& menu, QPoint screen) {
    // Menus are widgets: without a widget application there is nothing to show them with.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
    QMenu popup;
    for (const ZebMenuEntry& entry : menu) {
        if (entry.IsSeparator()) {
            popup.addSeparator();
            continue;
        }
        QAction* action = popup.addAction(ZebToQString(entry.text));
        action->setData(entry.command);
        action->setEnabled(entry.enabled);
        // Must come before setChecked, which has no effect on an action that is not checkable.
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
    }
    // Blocks in a nested event loop until the menu closes, so other code runs meanwhile and the
    // callers must look at the window's state again afterwards.
    QAction* chosen = popup.exec(screen);
    return chosen != nullptr ? chosen->data().toUInt() : 0;
}

}  // namespace

// The presenter stands in for PopUp in both kinds of menu. The previous one is handed back so that
// a caller can restore it; an empty one brings PopUp back.
QZWidgetWindow::MenuPresenter QZWidgetWindow::SetMenuPresenter(MenuPresenter presenter) {
    MenuPresenter previous = std::move(Records().presenter);
    Records().presenter = std::move(presenter);
    return previous;
}

// Gives an item the next command id and records it for SelectItem. Separators use up no id: the
// titles "A", "-", "B" yield kFirstItemCommand, a separator and kFirstItemCommand + 1.
void QZWidgetWindow::AddItemEntry(ZebObjContextMenuItem& item, ZebMenu& menu) {
    if (item.GetTitle() == kSeparatorTitle) {
        menu.push_back(ZebMenuEntry::Separator());
        return;
    }
    // Ids beyond the range no command reaches are not handed out.
    if (m_nextCommandId > kLastItemCommand) return;
    const unsigned id = m_nextCommandId++;
    // The map keeps a bare pointer and does not own the item, which is why SelectItem checks it
    // before use.
    m_commandMap[id] = &item;
    menu.push_back(ZebMenuEntry{id, item.GetTitle(), item.IsEnabled(), item.IsChecked()});
}

// The result is true when a handler ran or items were found, which ends the walk over the views;
// added is set only for items. An element whose handler leaves no items therefore ends the walk
// without causing a separator. The flag is never reset here, so one variable can gather several
// calls.
bool QZWidgetWindow::AddItemsOf(ZebObject& element, ZebMenu& items, bool& added) {
    bool result = false;
    if (ZebWidgetRuntime::Instance().HasEventAction(&element, QZString("onContextMenu"))) {
        const HandlerScope scope(*this);
        ZebGetElementEvents().TriggerEvent(&element, QZString("onContextMenu"), true);
        result = true;
    }
    // Read after the handler, which may change them.
    const std::vector<ZebObjContextMenuItem*> list = element.GetContextMenuItems();
    if (list.empty()) return result;
    for (ZebObjContextMenuItem* item : list) AddItemEntry(*item, items);
    added = true;
    return true;
}

ZebMenu QZWidgetWindow::BuildContextMenu(int x, int y) {
    ZebMenu menu;
    if (m_element == nullptr) return menu;
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    // The handlers may remove elements (this window's too): they go once the menu is built.
    const ZebWidgetRuntime::DeletionDeferral defer(runtime);
    // Kept locally because a handler may clear m_element; the deferral above keeps the object
    // usable until the menu is built.
    ZebObjWindow* element = m_element;
    // Holds references to the views, since handlers run during the walk and may change the
    // window's own list.
    std::vector<QZRef<QZView>> views;
    for (QZView* view : GetViews()) views.emplace_back(view);

    if (runtime.GetFirstAboutBox() != nullptr) {
        menu.push_back(ZebMenuEntry::Command(kCommandAbout,
                                             ZebLocalizedFormat("About %s", element->GetTitle().c_str())));
        menu.push_back(ZebMenuEntry::Separator());
    }
    menu.push_back(ZebMenuEntry::Command(kCommandPreferences, ZebLocalizedString("Widget Preferences...")));
    menu.push_back(ZebMenuEntry::Separator());

    // Ids start over with each menu, so those of an earlier menu no longer lead to its items.
    m_commandMap.clear();
    m_itemsMenu = false;
    m_nextCommandId = kFirstItemCommand;
    ZebMenu items;
    bool added = false;
    // The topmost view element under the pointer that adds anything ends the walk.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        QZView* view = it->Get();
        auto* owner = dynamic_cast<ZebViewElement*>(view->GetOwner());
        // The window is compared on each step because the handler of a view visited earlier may
        // have moved this one elsewhere.
        if (owner == nullptr || view->GetWindow() != this || !view->HitTest(x, y)) continue;
        if (AddItemsOf(*owner, items, added)) break;
    }
    // The window's own items follow those of the view, whether or not the walk stopped early.
    AddItemsOf(*element, items, added);
    menu.insert(menu.end(), items.begin(), items.end());
    if (added) menu.push_back(ZebMenuEntry::Separator());

    bool extras = false;
    ZebRegReadBool(QZString(kZebRegContextExtras), extras, false);
    if (extras) {
        menu.push_back(ZebMenuEntry::Command(kCommandSaveImage, QZString("Save Image")));
        menu.push_back(ZebMenuEntry::Command(kCommandReloadWidget, QZString("Reload Widget")));
    }
    menu.push_back(ZebMenuEntry::Command(kCommandCloseWidget, ZebLocalizedString("Close Widget")));
    return menu;
}

// Handlers run while the menu is built and again while it is open, so m_element is tested after
// each of the two steps before anything else is done with the window.
void QZWidgetWindow::ShowContextMenu(int x, int y) {
    const HandlerScope scope(*this);
    const ZebMenu menu = BuildContextMenu(x, y);
    if (m_element == nullptr || menu.empty()) return;
    const MenuPresenter& presenter = Records().presenter;
    // Turns window coordinates into screen coordinates: a press at (20, 30) in a window at (100,
    // 50) opens the menu at (120, 80).
    const QPoint screen = GetWindowRect().topLeft() + QPoint(x, y);
    const unsigned chosen = presenter ? presenter(*this, menu, screen) : PopUp(*this, menu, screen);
    if (chosen != 0 && m_element != nullptr) RunCommand(chosen);
}

ZebMenu QZWidgetWindow::BuildItemsMenu(const std::vector<ZebObjContextMenuItem*>& items) {
    m_commandMap.clear();
    // Marks the items as coming from the caller's list rather than from an element. SelectItem
    // then skips its search of the elements' lists, so the items must stay alive until the choice
    // has been handled.
    m_itemsMenu = true;
    m_nextCommandId = kFirstItemCommand;
    ZebMenu menu;
    for (ZebObjContextMenuItem* item : items) {
        if (item != nullptr) AddItemEntry(*item, menu);
    }
    return menu;
}

void QZWidgetWindow::ShowItemsMenu(const std::vector<ZebObjContextMenuItem*>& items, int x, int y) {
    const HandlerScope scope(*this);
    const ZebMenu menu = BuildItemsMenu(items);
    if (menu.empty() || !IsCreated() || !IsLive(this)) return;
    const MenuPresenter& presenter = Records().presenter;
    const QPoint screen = GetWindowRect().topLeft() + QPoint(x, y);
    const unsigned chosen = presenter ? presenter(*this, menu, screen) : PopUp(*this, menu, screen);
    // Scripts ran while the menu was open and may have removed the window.
    if (chosen != 0 && IsLive(this)) RunCommand(chosen);
}

// Compares addresses only and never reads through item, so it can be asked about an item that has
// already been deleted. The window's own list is searched before those of its view elements.
bool QZWidgetWindow::IsListedItem(const ZebObjContextMenuItem* item) const {
    auto lists = [item](const ZebObject* element) {
        const std::vector<ZebObjContextMenuItem*>& listed = element->GetContextMenuItems();
        return std::find(listed.begin(), listed.end(), item) != listed.end();
    };
    if (m_element == nullptr) return false;
    if (lists(m_element)) return true;
    std::multimap<int, ZebViewElement*> elements;
    ZebWidgetRuntime::Instance().CollectObjectsOfWindow(m_element, elements);
    return std::any_of(elements.begin(), elements.end(),
                       [&](const auto& entry) { return lists(entry.second); });
}

void QZWidgetWindow::SelectItem(unsigned command) {
    auto found = m_commandMap.find(command);
    // RunCommand forwards any id in the item range, while the map holds only those handed out for
    // the latest menu.
    if (found == m_commandMap.end()) return;
    ZebObjContextMenuItem* item = found->second;
    // Scripts ran while the context menu was open: an item that left every list may be gone.
    if (!m_itemsMenu && !IsListedItem(item)) return;
    // Fetched before the script starts; the item itself is not touched again, so the script may
    // remove it.
    const ZebAction action = item->GetAction(QZString("onSelect"));
    if (!action.IsRunnable()) return;
    const HandlerScope scope(*this);
    if (!ZebGetActionRunner().RunAction(action, nullptr, kSelectLabel, false)) ZebLogFailedRun(kSelectLabel);
}
