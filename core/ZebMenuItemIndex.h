#pragma once
// ZebMenuItemIndex: which watched elements list a context-menu item of a given name, so that the
// runtime's test "is this name already used by a menu item" needs no walk over every element. Item
// names compare with case (the locale's order, width ignored), as QZString's equality does. Each
// element is watched with a rank (the place of its kind in the search order) and a key (its place
// within its kind); a search gives the element of the lowest rank and then the lowest key.
// Entries follow the elements through ZebMenuItemWatcher: lists replaced, items renamed or
// destroyed, elements destroyed.
// Thread: the user-interface thread.
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/QZString.h"
#include "core/ZebMenuItemWatcher.h"

class ZebMenuItemIndex final : public ZebMenuItemWatcher {
public:
    ZebMenuItemIndex() = default;
    ~ZebMenuItemIndex() override;
    ZebMenuItemIndex(const ZebMenuItemIndex&) = delete;
    ZebMenuItemIndex& operator=(const ZebMenuItemIndex&) = delete;

    // Starts following the element's items (an element already watched is watched anew).
    void Watch(ZebObject& element, int rank, const std::string& key);
    void Unwatch(ZebObject& element) noexcept;
    // The first watched element that lists an item of that name, with its rank; null when none does.
    const ZebObject* FindLister(const QZString& itemName, int& rank) const;
    bool IsEmpty() const noexcept { return m_items.empty(); }

    void MenuItemsChanged(const ZebObject& element) override;
    void MenuItemGone(const ZebObject& element, const ZebObjContextMenuItem* item) noexcept override;
    void ElementGone(const ZebObject& element) noexcept override;

private:
    // One item name as listed by one element: the item's sort key, then the element's rank and key.
    struct EntryKey {
        std::string item;
        int rank;
        std::string element;
    };
    struct ItemProbe {
        std::string_view item;
    };
    struct EntryOrder {
        using is_transparent = void;
        bool operator()(const EntryKey& a, const EntryKey& b) const noexcept;
        bool operator()(const EntryKey& a, const ItemProbe& b) const noexcept { return a.item < b.item; }
        bool operator()(const ItemProbe& a, const EntryKey& b) const noexcept { return a.item < b.item; }
    };
    struct Listing {
        const ZebObject* element = nullptr;
        int count = 0;  // items of that name in the element's list
    };
    using Entries = std::map<EntryKey, Listing, EntryOrder>;
    struct Watched {
        ZebObject* element = nullptr;
        int rank = 0;
        std::string key;
        // One per place in the element's list.
        std::vector<std::pair<const ZebObjContextMenuItem*, Entries::iterator>> listed;
    };

    void AddListed(const ZebObject& element, Watched& watched);
    void DropListed(Watched& watched) noexcept;
    void DropEntry(Entries::iterator entry) noexcept;

    Entries m_items;
    std::unordered_map<const ZebObject*, Watched> m_watched;
};
