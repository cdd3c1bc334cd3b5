#pragma once
// ZebObjContextMenuItem: an item that an element adds to its window's context menu. Its
// "onSelect" handler is an ordinary action; the context menu and the script class read and write
// the enabled and checked flags directly. A title of "-" makes the item a separator.
// Owned by its script object; elements only refer to their items. The item remembers which
// elements list it and takes itself out of their lists when it is destroyed, since its script
// object may be finalised while an element still lists it.
// Thread: the user-interface thread.
#include <vector>

#include "core/ZebObject.h"

class ZebObjContextMenuItem : public ZebObject {
public:
    ZebObjContextMenuItem() = default;
    ~ZebObjContextMenuItem() override;

    const QZString& GetTitle() const noexcept { return m_title; }
    void SetTitle(const QZString& title) { m_title = title; }
    bool IsEnabled() const noexcept { return m_enabled; }
    void SetEnabled(bool enabled) noexcept { m_enabled = enabled; }
    bool IsChecked() const noexcept { return m_checked; }
    void SetChecked(bool checked) noexcept { m_checked = checked; }

protected:
    // The elements that list the item hear of its new name.
    void NameChanged() override;

private:
    friend class ZebObject;
    // One entry per place in an element's list.
    void AddLister(ZebObject* element) { m_listedBy.push_back(element); }
    void RemoveLister(const ZebObject* element);

    QZString m_title;
    bool m_enabled = true;
    bool m_checked = false;
    std::vector<ZebObject*> m_listedBy;
};
