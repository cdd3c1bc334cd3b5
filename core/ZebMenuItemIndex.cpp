/*
 * Keeps an ordered map from item name, element rank and element key to the element listing that
 * name. Watch installs the index as the element's watcher, whose notifications then drop and
 * re-add entries. Each watched element holds iterators to its entries, which std::map keeps valid
 * while other entries come and go.
 */
#include "core/ZebMenuItemIndex.h"

#include <algorithm>

#include "core/ZebNameKey.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebObject.h"

bool ZebMenuItemIndex::EntryOrder::operator()(const EntryKey& a, const EntryKey& b) const noexcept {
    // The name must be compared first, because the probes look at it alone.
    if (a.item != b.item) return a.item < b.item;
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.element < b.element;
}

ZebMenuItemIndex::~ZebMenuItemIndex() {
    // These elements outlive the index and must not keep a pointer to it.
    for (auto& [element, watched] : m_watched) watched.element->SetMenuItemWatcher(nullptr);
}

void ZebMenuItemIndex::Watch(ZebObject& element, int rank, const std::string& key) {
    // Entries under an earlier rank or key have to go first.
    Unwatch(element);
    Watched& watched = m_watched[&element];
    watched.element = &element;
    watched.rank = rank;
    watched.key = key;
    element.SetMenuItemWatcher(this);
    AddListed(element, watched);
}

void ZebMenuItemIndex::Unwatch(ZebObject& element) noexcept {
    auto found = m_watched.find(&element);
    if (found == m_watched.end()) return;
    DropListed(found->second);
    m_watched.erase(found);
    element.SetMenuItemWatcher(nullptr);
}

const ZebObject* ZebMenuItemIndex::FindLister(const QZString& itemName, int& rank) const {
    if (m_items.empty()) return nullptr;
    const std::string key = ZebExactNameSortKey(itemName);
    // The probe holds only a name, so this lands on its lowest rank, then lowest key: of ("Copy",
    // 1, "a") and ("Copy", 0, "b") it finds the second.
    auto first = m_items.lower_bound(ItemProbe{key});
    if (first == m_items.end() || first->first.item != key) return nullptr;
    rank = first->first.rank;
    return first->second.element;
}

void ZebMenuItemIndex::MenuItemsChanged(const ZebObject& element) {
    auto found = m_watched.find(&element);
    if (found == m_watched.end()) return;
    // The old entries are reached through stored iterators, so a renamed item still releases its
    // former name.
    DropListed(found->second);
    AddListed(element, found->second);
}

void ZebMenuItemIndex::MenuItemGone(const ZebObject& element, const ZebObjContextMenuItem* item) noexcept {
    auto found = m_watched.find(&element);
    if (found == m_watched.end()) return;
    auto& listed = found->second.listed;
    for (auto& [listedItem, entry] : listed) {
        // The pointer is only compared, since the item is being destroyed.
        if (listedItem == item) DropEntry(entry);
    }
    std::erase_if(listed, [item](const auto& place) { return place.first == item; });
}

void ZebMenuItemIndex::ElementGone(const ZebObject& element) noexcept {
    auto found = m_watched.find(&element);
    if (found == m_watched.end()) return;
    // Unlike Unwatch, this makes no call back into the dying element.
    DropListed(found->second);
    m_watched.erase(found);
}

void ZebMenuItemIndex::AddListed(const ZebObject& element, Watched& watched) {
    // Room first, so that an entry counted is always one listed.
    watched.listed.reserve(element.GetContextMenuItems().size());
    for (const ZebObjContextMenuItem* item : element.GetContextMenuItems()) {
        // Two items named "Copy" in one element share a single entry with a count of 2.
        auto entry =
            m_items
                .try_emplace(EntryKey{ZebExactNameSortKey(item->GetName()), watched.rank, watched.key},
                             Listing{&element, 0})
                .first;
        ++entry->second.count;
        watched.listed.emplace_back(item, entry);
    }
}

void ZebMenuItemIndex::DropListed(Watched& watched) noexcept {
    for (auto& [item, entry] : watched.listed) DropEntry(entry);
    watched.listed.clear();
}

void ZebMenuItemIndex::DropEntry(Entries::iterator entry) noexcept {
    // The entry stays until its last place in the list is gone.
    if (--entry->second.count == 0) m_items.erase(entry);
}
