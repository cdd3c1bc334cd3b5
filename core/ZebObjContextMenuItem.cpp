#include "core/ZebObjContextMenuItem.h"

#include <algorithm>
#include <utility>

ZebObjContextMenuItem::~ZebObjContextMenuItem() {
    const std::vector<ZebObject*> listers = std::exchange(m_listedBy, {});
    for (ZebObject* element : listers) element->ForgetContextMenuItem(this);
}

void ZebObjContextMenuItem::RemoveLister(const ZebObject* element) {
    auto found = std::find(m_listedBy.begin(), m_listedBy.end(), element);
    if (found != m_listedBy.end()) m_listedBy.erase(found);
}

void ZebObjContextMenuItem::NameChanged() {
    // An element that lists the item more than once hears of it once per place; each update is whole.
    for (ZebObject* element : m_listedBy) element->ListedItemRenamed();
}
