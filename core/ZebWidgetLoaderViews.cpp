// ZebWidgetLoader: the readers of elements that show something - windows with the views nested in
// them, grids (read and ignored), images, texts, text areas - and of the context-menu items that
// windows and views add to their window's menu.
#include <memory>
#include <utility>

#include "core/QZXMLNode.h"
#include "core/ZebLog.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebScriptObjectFactory.h"
#include "core/ZebWidgetLoader.h"
#include "core/ZebWidgetRuntime.h"

void ZebWidgetLoader::ReadGrid(QZXMLNode& node) {
    // Grids are a layout aid of other engines: their settings are consumed and nothing is made.
    node.SetHandled();
    QZString name;
    QZString value;
    int number = 0;
    ReadSetting(node, "name", name);
    ValidateName(name, node.GetLine());
    ReadIntSetting(node, "spacing", number);
    if (!ReadSetting(node, "color", value)) ReadSetting(node, "colour", value);
    ReadIntSetting(node, "zOrder", number);
    ReadIntSetting(node, "opacity", number);
    ReadSetting(node, "window", value);
}

void ZebWidgetLoader::ReadContextMenuItems(QZXMLNode& node, ZebObject& element) {
    QZXMLNode* menu = node.FindChild(QZString("contextMenuItems"), 1);
    if (menu == nullptr) return;
    menu->SetHandled();
    const QZString itemName("menuItem");
    std::vector<ZebObjContextMenuItem*> items;
    for (QZXMLNode* child : menu->GetChildren()) {
        if (child->GetType() != QZXMLNode::kElement || child->GetName().Compare(itemName, 1) != 0) continue;
        auto item = std::make_unique<ZebObjContextMenuItem>();
        child->SetHandled();
        QZString name;
        QZString title;
        int enabled = 0;
        int checked = 0;
        const bool hasName = ReadSetting(*child, "name", name);
        const bool hasTitle = ReadSetting(*child, "title", title);
        const bool hasEnabled = ReadIntSetting(*child, "enabled", enabled);
        const bool hasChecked = ReadIntSetting(*child, "checked", checked);
        ReadAction(*child, "onSelect", *item, false);
        if (hasName) item->SetName(name);
        if (hasTitle) item->SetTitle(title);
        if (hasEnabled) item->SetEnabled(enabled != 0);
        if (hasChecked) item->SetChecked(checked != 0);
        if (item->GetName().IsEmpty()) item->SetName(ZebWidgetRuntime::NextContextMenuItemName());

        ZebObjContextMenuItem* raw = item.get();
        const QZString finalName = raw->GetName();
        if (m_runtime->ValidateObjectName(finalName, m_descriptionPath, child->GetLine(), true))
            (void)ZebGetScriptObjectFactory().CreateMenuItemObject(finalName, item);
        // An item without a script object still shows in the menu; the runtime keeps it.
        if (item) m_runtime->KeepElement(std::move(item));
        ZebLogVerbose("Adding context menu item %s\n", finalName.c_str());
        items.push_back(raw);
    }
    if (!items.empty()) element.SetContextMenuItems(std::move(items));
}
