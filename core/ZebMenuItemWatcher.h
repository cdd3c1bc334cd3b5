#pragma once
// ZebMenuItemWatcher: what an element tells about the context-menu items it lists - its list was
// replaced or an item it lists was renamed, an item it lists is being destroyed, the element itself
// is being destroyed - so that an index of item names (the widget runtime's) stays in step without
// walking every element. An element has at most one watcher.
// Thread: the user-interface thread.
class ZebObject;
class ZebObjContextMenuItem;

class ZebMenuItemWatcher {
public:
    virtual ~ZebMenuItemWatcher() = default;
    // After the change: the element's list and its items' names are the new ones.
    virtual void MenuItemsChanged(const ZebObject& element) = 0;
    // The item, which the element listed, is being destroyed and has left the element's list.
    virtual void MenuItemGone(const ZebObject& element, const ZebObjContextMenuItem* item) noexcept = 0;
    // The element is being destroyed while it is still watched.
    virtual void ElementGone(const ZebObject& element) noexcept = 0;
};
