#pragma once
// ZebObjContextMenuItem: an item that an element adds to its window's context menu. Its
// "onSelect" handler is an ordinary action; the context menu and the script class read and write
// the enabled and checked flags directly. A title of "-" makes the item a separator.
// Owned by its script object; elements only refer to their items.
// Thread: the user-interface thread.
#include "core/ZebObject.h"

class ZebObjContextMenuItem : public ZebObject {
public:
    ZebObjContextMenuItem() = default;

    const QZString& GetTitle() const noexcept { return m_title; }
    void SetTitle(const QZString& title) { m_title = title; }
    bool IsEnabled() const noexcept { return m_enabled; }
    void SetEnabled(bool enabled) noexcept { m_enabled = enabled; }
    bool IsChecked() const noexcept { return m_checked; }
    void SetChecked(bool checked) noexcept { m_checked = checked; }

private:
    QZString m_title;
    bool m_enabled = true;
    bool m_checked = false;
};
