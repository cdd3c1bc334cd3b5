/*
 * Stores the properties shared by all elements, translates alignment and tracking words to codes,
 * and keeps the actions by event name. The by-name functions go through the virtual accessors, so
 * a subclass that forwards to a view or window gets the words as well. Context-menu items are
 * linked both ways: the element lists its items, and each item knows the elements listing it, so
 * whichever goes first can unlink itself from the other. Changes to that list are passed on to the
 * one watcher, if set.
 */
#include "core/ZebObject.h"

#include <algorithm>

#include "core/ZebObjContextMenuItem.h"

namespace {

struct NamedCode {
    const char* name;
    int code;
};

// Words accepted by the by-name setters; a code's first word is the one its getter reports.
constexpr NamedCode kHAlignWords[] = {
    {"left", ZebObject::kAlignLeft},
    {"right", ZebObject::kAlignRight},
    {"center", ZebObject::kAlignCenter},
    {"centre", ZebObject::kAlignCenter},
};
// The numbers match the horizontal table, but the words differ, so "left" is not found here.
constexpr NamedCode kVAlignWords[] = {
    {"top", ZebObject::kAlignTop},
    {"bottom", ZebObject::kAlignBottom},
    {"center", ZebObject::kAlignVCenter},
    {"centre", ZebObject::kAlignVCenter},
};
constexpr NamedCode kTrackingWords[] = {
    {"rectangle", ZebObject::kTrackRectangle},
    {"rect", ZebObject::kTrackRectangle},
    {"opacity", ZebObject::kTrackOpacity},
    {"mask", ZebObject::kTrackMask},
};

// Gives the first entry with the name, or null for an unknown word, which the setters take as a
// reason to change nothing.
template <size_t N>
const NamedCode* FindWord(const NamedCode (&table)[N], const QZString& name) {
    for (const NamedCode& entry : table) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

// The first match wins, so the order of a table matters: code 3 set through "centre" reads back as
// "center".
template <size_t N>
QZString NameOf(const NamedCode (&table)[N], int code) {
    for (const NamedCode& entry : table) {
        if (entry.code == code) return QZString(entry.name);
    }
    return QZString();
}

}  // namespace

ZebObject::~ZebObject() {
    // The watcher hears of the end while the item list is still filled; the items are unlinked
    // after that. Without the unlinking, an item would later call into a destroyed element.
    if (m_menuWatcher != nullptr) m_menuWatcher->ElementGone(*this);
    for (ZebObjContextMenuItem* item : m_menuItems) item->RemoveLister(this);
}

void ZebObject::SetName(const QZString& name) {
    m_name = name;
    // Called on every set, even when the name is the same as before.
    NameChanged();
}

void ZebObject::SetContextMenuItems(std::vector<ZebObjContextMenuItem*> items) {
    // Nulls go first, because every item in the list is dereferenced here and in the destructor.
    std::erase(items, nullptr);
    // Old items are unlinked before new ones are linked. Going from A, B to B, C, item B is
    // removed and then added again; the other order would leave B listed here without knowing it.
    for (ZebObjContextMenuItem* item : m_menuItems) item->RemoveLister(this);
    m_menuItems = std::move(items);
    for (ZebObjContextMenuItem* item : m_menuItems) item->AddLister(this);
    if (m_menuWatcher != nullptr) m_menuWatcher->MenuItemsChanged(*this);
}

void ZebObject::ForgetContextMenuItem(const ZebObjContextMenuItem* item) noexcept {
    // The item is not asked to remove its lister, as it is already being destroyed. The watcher is
    // told after the erase, so it sees the list without the item.
    std::erase(m_menuItems, item);
    if (m_menuWatcher != nullptr) m_menuWatcher->MenuItemGone(*this, item);
}

void ZebObject::ListedItemRenamed() {
    if (m_menuWatcher != nullptr) m_menuWatcher->MenuItemsChanged(*this);
}

QZString ZebObject::GetTooltip() const { return m_tooltip; }
void ZebObject::SetTooltip(const QZString& tooltip) { m_tooltip = tooltip; }
int ZebObject::GetHOffset() const { return m_hOffset; }
void ZebObject::SetHOffset(int hOffset) { m_hOffset = hOffset; }
int ZebObject::GetVOffset() const { return m_vOffset; }
void ZebObject::SetVOffset(int vOffset) { m_vOffset = vOffset; }
int ZebObject::GetWidth() const { return m_width; }
void ZebObject::SetWidth(int width) { m_width = width; }
int ZebObject::GetHeight() const { return m_height; }
void ZebObject::SetHeight(int height) { m_height = height; }
int ZebObject::GetOpacity() const { return m_opacity; }
// Values outside the range are pulled to its ends: 300 is stored as 255 and -5 as 0.
void ZebObject::SetOpacity(int opacity) { m_opacity = std::clamp(opacity, 0, kOpaque); }
int ZebObject::GetZOrder() const { return m_zOrder; }
void ZebObject::SetZOrder(int zOrder) { m_zOrder = zOrder; }
int ZebObject::GetHAlign() const { return m_hAlign; }
void ZebObject::SetHAlign(int hAlign) { m_hAlign = hAlign; }
int ZebObject::GetVAlign() const { return m_vAlign; }
void ZebObject::SetVAlign(int vAlign) { m_vAlign = vAlign; }
bool ZebObject::GetVisible() const { return m_visible; }

bool ZebObject::SetVisible(bool visible) {
    m_visible = visible;
    return m_visible;
}

int ZebObject::GetTracking() const { return m_tracking; }
void ZebObject::SetTracking(int tracking) { m_tracking = tracking; }

QZRef<ZebElementAnimation> ZebObject::Fade(int /*targetOpacity*/, int /*durationMs*/, int /*ignored*/) {
    return nullptr;
}
QZRef<ZebElementAnimation> ZebObject::MoveTo(int /*x*/, int /*y*/, int /*durationMs*/, int /*easing*/) {
    return nullptr;
}

void ZebObject::SetHAlignByName(const QZString& name) {
    if (const NamedCode* word = FindWord(kHAlignWords, name)) SetHAlign(word->code);
}

QZString ZebObject::GetHAlignName() const { return NameOf(kHAlignWords, GetHAlign()); }

void ZebObject::SetVAlignByName(const QZString& name) {
    if (const NamedCode* word = FindWord(kVAlignWords, name)) SetVAlign(word->code);
}

QZString ZebObject::GetVAlignName() const { return NameOf(kVAlignWords, GetVAlign()); }

void ZebObject::SetTrackingByName(const QZString& name) {
    if (const NamedCode* word = FindWord(kTrackingWords, name)) SetTracking(word->code);
}

QZString ZebObject::GetTrackingName() const { return NameOf(kTrackingWords, GetTracking()); }

bool ZebObject::HasAction(const QZString& trigger) const { return m_actions.count(trigger) != 0; }

ZebAction ZebObject::GetAction(const QZString& trigger) const {
    auto found = m_actions.find(trigger);
    // No entry is added for a missing trigger, so asking for an action does not change what
    // HasAction reports.
    return found != m_actions.end() ? found->second : ZebAction();
}

void ZebObject::SetAction(const QZString& trigger, const ZebAction& action) {
    m_actions.insert_or_assign(trigger, action);
}

void ZebObject::SetActionScript(const QZString& trigger, const QZString& script, const QZString& file,
                                int line) {
    SetAction(trigger, ZebAction(trigger, script, file, line, ZebAction::kNoInterval));
}
