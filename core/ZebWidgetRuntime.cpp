/*
 * Owns a widget's windows, views, hot keys and about boxes in one name map per kind, and holds its
 * global actions, options and load state. An element enters a map through Insert and leaves it
 * through Extract, which keep the address index and the menu item index in step with the maps. A
 * taken name makes an older window step aside, while other kinds are refused and kept in a
 * separate list. Removal ends in Delete, which destroys at once or, while an event script runs,
 * queues the element until the outermost deferral ends.
 */
#include "core/ZebWidgetRuntime.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>

#include "core/ZebActionRunner.h"
#include "core/ZebLog.h"

namespace {

// Which element kinds each event handler may be set on.
struct EventTarget {
    const char* event;
    // Must be written in lower case, because IsEventAllowed lowers the kind it looks for but not
    // this list.
    const char* kinds;
};

constexpr EventTarget kEventTargetTable[] = {
    {"onDragDrop", "image, text, textarea"},
    {"onDragEnter", "image, text, textarea"},
    {"onDragExit", "image, text, textarea"},
    {"onMouseMove", "image, text, textarea"},
    {"onMultiClick", "image, text, textarea"},
    {"onKeyDown", "textarea, window, widget"},
    {"onKeyUp", "textarea, window, widget"},
    {"onKeyPress", "textarea"},
    {"onTellWidget", "widget"},
    {"onGainFocus", "widget, window"},
    {"onIdle", "widget"},
    {"onLumivaneActivated", "widget"},
    {"onLumivaneDeactivated", "widget"},
    {"onLoad", "widget"},
    {"onLoseFocus", "widget, window"},
    {"onPreferencesChanged", "widget"},
    {"onRunCommandInBgComplete", "widget"},
    {"onScreenChanged", "widget"},
    {"onTimer", "widget"},
    {"onUnload", "widget"},
    {"onWakeFromSleep", "widget"},
    {"onWillChangePreferences", "widget"},
    {"onFirstDisplay", "window"},
    {"onContextMenu", "window, image, text, textarea"},
    {"onMouseDown", "widget, window, image, text, textarea"},
    {"onMouseEnter", "widget, window, image, text, textarea"},
    {"onMouseExit", "widget, window, image, text, textarea"},
    {"onMouseUp", "widget, window, image, text, textarea"},
};

// SetWidgetOption takes just the names that match a row here, and stores the value under the row's
// own spelling.
constexpr const char* kOptionTable[] = {
    ZebWidgetRuntime::kOptionAllowCustomObjectAttributes,
    ZebWidgetRuntime::kOptionDontRememberWindowPosition,
    ZebWidgetRuntime::kOptionAllowArbitraryXML,
};

// The global actions that belong to the main window once the widget is loaded, in the order moved.
constexpr const char* kMainWindowEvents[] = {"onKeyDown", "onKeyUp",      "onMouseDown",
                                             "onMouseUp", "onMouseEnter", "onMouseExit"};

// IsValidObjectName refuses a leading underscore, so a name that passed validation can't equal one
// a window was moved to.
constexpr const char* kMovedWindowPrefix = "__";

bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The first character must be a letter, so "a1_b" passes while "1a" and "_a" fail. An empty name
// passes too, as the loop finds nothing to refuse.
bool IsValidObjectName(const QZString& name) {
    bool first = true;
    for (const char32_t c : name) {
        const bool ok = first ? IsAsciiLetter(c) : (IsAsciiLetter(c) || IsAsciiDigit(c) || c == U'_');
        if (!ok) return false;
        first = false;
    }
    return true;
}

// The counter is raised before it is formatted, so the first name of a kind ends in 001; past 999
// the number simply grows a digit.
QZString NextName(const char* format, int& counter) { return QZString::Format(format, ++counter); }

// The name behind that many step-aside prefixes.
QZString Prefixed(const QZString& name, int depth) {
    std::string text;
    // Room for two bytes per prefix plus the name: depth 2 turns "main" into "____main".
    text.reserve(static_cast<size_t>(depth) * 2 + static_cast<size_t>(name.GetByteLength()));
    for (int i = 0; i < depth; ++i) text += kMovedWindowPrefix;
    text += name.ToStringView();
    return QZString(std::string_view(text));
}

}  // namespace

ZebWidgetRuntime& ZebWidgetRuntime::Instance() {
    static ZebWidgetRuntime runtime;
    // A second static makes this happen once, and after the constructor has finished, so the log
    // context is not a half-built runtime.
    static const bool installed = (ZebSetLogContext(&runtime), true);
    (void)installed;
    return runtime;
}

ZebWidgetRuntime::ZebWidgetRuntime() = default;

ZebWidgetRuntime::~ZebWidgetRuntime() {
    DeleteEverything();
    // Compared first, so that a context installed by someone else in the meantime stays in place.
    if (&ZebGetLogContext() == this) ZebSetLogContext(nullptr);
}

void ZebWidgetRuntime::DeleteEverything() {
    // With the depth at zero, EndDeferringDeletions below drains the queue right away, even if a
    // deferral is still open further up the call stack.
    m_deferDepth = 0;
    m_mainWindow = nullptr;
    // Views go before the windows that show them.
    for (NameMap<ZebViewElement>* views : {&m_images, &m_texts, &m_textAreas}) {
        while (!views->empty()) Extract(*views, views->begin()).reset();
    }
    // Moves the views to the front and keeps the order within both groups, so a window held in
    // this list goes after the views held with it.
    std::stable_partition(m_unregistered.begin(), m_unregistered.end(),
                          [](const std::unique_ptr<ZebObject>& e) {
                              return dynamic_cast<ZebViewElement*>(e.get()) != nullptr;
                          });
    while (!m_unregistered.empty()) {
        // Taken out of the list before it is destroyed, so code reached from the destructor
        // doesn't find a dying element there.
        std::unique_ptr<ZebObject> element = std::move(m_unregistered.front());
        m_unregistered.erase(m_unregistered.begin());
        element.reset();
    }
    // The queued elements go while the registered windows still stand, since a queued view may
    // point at one of them.
    EndDeferringDeletions();
    while (!m_windows.empty()) Extract(m_windows, m_windows.begin()).reset();
    // The depths describe names held by windows, so they have no meaning once the windows are
    // gone.
    m_stepAsideDepths.clear();
    while (!m_hotKeys.empty()) Extract(m_hotKeys, m_hotKeys.begin()).reset();
    while (!m_aboutBoxes.empty()) Extract(m_aboutBoxes, m_aboutBoxes.begin()).reset();
}

// --- settings and state

void ZebWidgetRuntime::SetDebugLevelByName(const QZString& name) {
    // The match is exact, and a name that is none of the four leaves the level as it was.
    const std::string_view text = name.ToStringView();
    if (text == "off") {
        m_debugLevel = kZebDebugOff;
    } else if (text == "errors") {
        m_debugLevel = kZebDebugErrors;
    } else if (text == "on") {
        m_debugLevel = kZebDebugOn;
    } else if (text == "verbose") {
        m_debugLevel = kZebDebugVerbose;
    }
}

void ZebWidgetRuntime::ResetLoadState() noexcept {
    m_loaded = false;
    m_opened = false;
    // Restarts the numbering for elements still to come; those already registered keep the order
    // they have.
    m_nextZOrder = 0;
}

bool ZebWidgetRuntime::IsMainWindowVisible() const {
    return m_mainWindow != nullptr && m_mainWindow->GetVisible();
}

void ZebWidgetRuntime::SetMainWindowVisible(bool visible) {
    if (m_mainWindow != nullptr) m_mainWindow->SetVisible(visible);
}

// --- element registry

void ZebWidgetRuntime::TakeZOrder(ZebObject& element) {
    const int zOrder = element.GetZOrder();
    // An element without an order gets the next number, so registration order becomes z-order. One
    // that brings its own doesn't move the counter: with the counter at 3, an element set to 7
    // stays at 7 and the next unset one gets 3.
    if (zOrder == ZebObject::kUnset) {
        element.SetZOrder(m_nextZOrder++);
    } else {
        element.SetZOrder(zOrder);
    }
}

bool ZebWidgetRuntime::RegisterWindow(const QZString& name, std::unique_ptr<ZebWindowElement> window) {
    if (!window) return false;
    TakeZOrder(*window);
    // Holds for the first window, and again for the next one registered after RemoveAt has cleared
    // the pointer.
    if (m_mainWindow == nullptr) {
        m_mainWindow = window.get();
        window->MarkMainWidgetWindow();
        // An unnamed main window shows a fixed window name here, while its key in the map is the
        // generated name chosen below. A later unnamed window keeps the window name it came with.
        window->SetWidgetWindowName(name.IsEmpty() ? QZString(kUnnamedMainWindowName) : name);
    } else if (!name.IsEmpty()) {
        window->SetWidgetWindowName(name);
    }
    // Asked for once and kept, because each call of NextWindowName uses up a number.
    const QZString finalName = name.IsEmpty() ? NextWindowName() : name;
    const ZebNameKey key(finalName);
    window->SetName(finalName);

    auto older = m_windows.find(key);
    if (older != m_windows.end()) {
        // The older window steps aside under a prefixed name. A name already stepped aside under
        // (a third window of the same name) is never overwritten: that would lose the window that
        // holds it while its script object still refers to it.
        // The search starts past the prefixes known to be taken for this name, so that each of
        // many windows of one name costs one look, not one for every window before it.
        int& depth = m_stepAsideDepths.try_emplace(key, 1).first->second;
        // For a third "main", the second registration moved the first window to "__main" and left
        // the depth at 2, so the search starts at "____main" and finds it free at once.
        QZString moved = Prefixed(finalName, depth);
        ZebNameKey movedKey(moved);
        // Still needed when a window was registered directly under a prefixed name. The depth
        // rises with each prefix added, so it keeps matching the name being tried.
        while (m_windows.count(movedKey) != 0) {
            ++depth;
            moved = QZString(kMovedWindowPrefix) + moved;
            movedKey = ZebNameKey(moved);
        }
        ++depth;  // the one found is taken from now on
        // Taken out and inserted again, because the key can't be changed inside the map and
        // m_registered points at it. A displaced main window remains the main window, since
        // Extract leaves m_mainWindow alone.
        std::unique_ptr<ZebWindowElement> displaced = Extract(m_windows, older);
        displaced->SetName(moved);
        Insert(m_windows, MapKind::kWindows, m_windows.lower_bound(movedKey), movedKey, std::move(displaced));
    }
    // The place is searched anew, as the move above may have erased one entry and added another.
    Insert(m_windows, MapKind::kWindows, m_windows.lower_bound(key), key, std::move(window));
    return true;
}

// Only kinds with a rank have their menu items watched. Hot keys and about boxes fall to
// kRankNone, and Insert leaves them out.
int ZebWidgetRuntime::MenuRankOf(MapKind kind) noexcept {
    switch (kind) {
        case MapKind::kWindows:
            return kRankWindows;
        case MapKind::kTexts:
            return kRankTexts;
        case MapKind::kTextAreas:
            return kRankTextAreas;
        case MapKind::kImages:
            return kRankImages;
        default:
            return kRankNone;
    }
}

template <class T>
void ZebWidgetRuntime::Insert(NameMap<T>& map, MapKind kind, typename NameMap<T>::const_iterator hint,
                              const ZebNameKey& key, std::unique_ptr<T> element) {
    // Read before the move below empties the unique_ptr.
    T* raw = element.get();
    const auto entry = map.emplace_hint(hint, key, std::move(element));
    // Stores the address of the key inside the map entry, which is good just as long as the entry
    // is; whoever erases the entry must erase this record as well, as Extract does.
    m_registered.insert_or_assign(raw, std::make_pair(kind, &entry->first));
    const int rank = MenuRankOf(kind);
    if (rank != kRankNone) m_menuItems.Watch(*raw, rank, key.GetSortKey());
}

template <class T>
std::unique_ptr<T> ZebWidgetRuntime::Extract(NameMap<T>& map, typename NameMap<T>::iterator at) noexcept {
    // Ownership leaves the map before the entry is erased, so the element is still alive when the
    // two indexes are cleared by its address. Nothing is destroyed here; the caller decides what
    // happens to the element.
    std::unique_ptr<T> element = std::move(at->second);
    map.erase(at);
    m_registered.erase(element.get());
    m_menuItems.Unwatch(*element);
    return element;
}

// Registers the kinds that have no z-order or tracking. False means that there was no element or
// that its name is taken.
template <class T>
bool ZebWidgetRuntime::RegisterNamed(NameMap<T>& map, MapKind kind, const QZString& name,
                                     QZString (*nextName)(), std::unique_ptr<T> element) {
    if (!element) return false;
    const QZString finalName = name.IsEmpty() ? nextName() : name;
    const ZebNameKey key(finalName);
    element->SetName(finalName);
    // One search finds both a name that is taken and the place of a new one.
    const auto place = map.lower_bound(key);
    // lower_bound gives the first key not less than this one, so testing the other direction is
    // enough to prove them equal.
    if (place != map.end() && !(key < place->first)) {
        // The caller has already given up ownership, so the refused element is kept alive here. It
        // has its name but can be removed only by address, through RemoveElement.
        m_unregistered.push_back(std::move(element));
        return false;
    }
    Insert(map, kind, place, key, std::move(element));
    return true;
}

template <class T>
bool ZebWidgetRuntime::RegisterView(NameMap<T>& map, MapKind kind, const QZString& name,
                                    QZString (*nextName)(), std::unique_ptr<T> element) {
    if (!element) return false;
    // Comes before the name check, so a view without an order uses up a number even when it is
    // then refused.
    TakeZOrder(*element);
    const QZString finalName = name.IsEmpty() ? nextName() : name;
    const ZebNameKey key(finalName);
    element->SetName(finalName);
    const auto place = map.lower_bound(key);
    if (place != map.end() && !(key < place->first)) {
        // A refused view doesn't get the default tracking, and stays out of the maps that
        // AttachViewsToMainWindow and CollectObjectsOfWindow walk. DetachViewsFrom still reaches
        // it.
        m_unregistered.push_back(std::move(element));
        return false;
    }
    // The widget's defaultTracking overrides what the description set on the element.
    element->SetTrackingByName(m_defaultTracking);
    Insert(map, kind, place, key, std::move(element));
    return true;
}

// The naming function is passed on, not called, so its counter moves just when the name turns out
// to be empty. The other views, hot keys and about boxes do the same.
bool ZebWidgetRuntime::RegisterImage(const QZString& name, std::unique_ptr<ZebViewElement> image) {
    return RegisterView(m_images, MapKind::kImages, name, &NextImageName, std::move(image));
}

bool ZebWidgetRuntime::RegisterText(const QZString& name, std::unique_ptr<ZebViewElement> text) {
    return RegisterView(m_texts, MapKind::kTexts, name, &NextTextName, std::move(text));
}

bool ZebWidgetRuntime::RegisterTextArea(const QZString& name, std::unique_ptr<ZebViewElement> textArea) {
    return RegisterView(m_textAreas, MapKind::kTextAreas, name, &NextTextAreaName, std::move(textArea));
}

bool ZebWidgetRuntime::RegisterHotKey(const QZString& name, std::unique_ptr<ZebObjHotKey> hotKey) {
    return RegisterNamed(m_hotKeys, MapKind::kHotKeys, name, &NextHotKeyName, std::move(hotKey));
}

bool ZebWidgetRuntime::RegisterAboutBox(const QZString& name, std::unique_ptr<ZebObjAboutBox> aboutBox) {
    return RegisterNamed(m_aboutBoxes, MapKind::kAboutBoxes, name, &NextAboutBoxName, std::move(aboutBox));
}

// Takes ownership without registering: the element blocks no name and lives until RemoveElement or
// DeleteEverything.
void ZebWidgetRuntime::KeepElement(std::unique_ptr<ZebObject> element) {
    if (element) m_unregistered.push_back(std::move(element));
}

template <class T>
bool ZebWidgetRuntime::Remove(NameMap<T>& map, const QZString& name) {
    // Elements registered without a name are stored under a generated one, so an empty name has
    // nothing to find.
    if (name.IsEmpty()) return false;
    return RemoveKey(map, ZebNameKey(name));
}

template <class T>
bool ZebWidgetRuntime::RemoveKey(NameMap<T>& map, const ZebNameKey& key) {
    auto found = map.find(key);
    if (found == map.end()) return false;
    RemoveAt(map, found);
    return true;
}

template <class T>
void ZebWidgetRuntime::RemoveAt(NameMap<T>& map, typename NameMap<T>::iterator at) {
    // Leaves the map first and is deleted last, so that neither the maps nor m_mainWindow lead to
    // the element when its destructor runs.
    std::unique_ptr<ZebObject> element = Extract(map, at);
    // A window that goes may free a prefixed name below a known depth.
    if constexpr (std::is_same_v<T, ZebWindowElement>) m_stepAsideDepths.clear();
    // Cleared here and not on destruction, because Delete may only queue the window. From this
    // point the runtime has no main window until another one is registered.
    if (element.get() == m_mainWindow) m_mainWindow = nullptr;
    Delete(std::move(element));
}

// Finds the owner by address. The pointer is only compared, not followed, until one of the lists
// is known to hold the element.
bool ZebWidgetRuntime::RemoveElement(const ZebObject* element) {
    if (element == nullptr) return false;
    auto registered = m_registered.find(element);
    if (registered != m_registered.end()) {
        // A copy: removing the element erases the entry.
        const ZebNameKey key = *registered->second.second;
        switch (registered->second.first) {
            case MapKind::kHotKeys:
                return RemoveKey(m_hotKeys, key);
            case MapKind::kWindows:
                return RemoveKey(m_windows, key);
            case MapKind::kTexts:
                return RemoveKey(m_texts, key);
            case MapKind::kTextAreas:
                return RemoveKey(m_textAreas, key);
            case MapKind::kImages:
                return RemoveKey(m_images, key);
            case MapKind::kAboutBoxes:
                return RemoveKey(m_aboutBoxes, key);
        }
    }
    // The elements outside the maps are searched one by one. One already queued for deletion is in
    // neither place, so asking for it a second time returns false.
    auto refused =
        std::find_if(m_unregistered.begin(), m_unregistered.end(),
                     [element](const std::unique_ptr<ZebObject>& e) { return e.get() == element; });
    if (refused == m_unregistered.end()) return false;
    // Moved out and erased before Delete, which may walk this same list through DetachViewsFrom.
    std::unique_ptr<ZebObject> owned = std::move(*refused);
    m_unregistered.erase(refused);
    Delete(std::move(owned));
    return true;
}

// Reaches the window that holds the name now: after a second "main" was registered, "main" removes
// the newer window and the older stays as "__main".
bool ZebWidgetRuntime::RemoveWindow(const QZString& name) { return Remove(m_windows, name); }
bool ZebWidgetRuntime::RemoveImage(const QZString& name) { return Remove(m_images, name); }
bool ZebWidgetRuntime::RemoveText(const QZString& name) { return Remove(m_texts, name); }
bool ZebWidgetRuntime::RemoveTextArea(const QZString& name) { return Remove(m_textAreas, name); }
bool ZebWidgetRuntime::RemoveHotKey(const QZString& name) { return Remove(m_hotKeys, name); }

void ZebWidgetRuntime::Delete(std::unique_ptr<ZebObject> element) {
    // The element is already unregistered but stays alive, so the script that is running can go on
    // using it.
    if (m_deferDepth > 0) {
        m_pendingDeletions.push_back(std::move(element));
        return;
    }
    // Views hold a plain pointer to their window, so it has to be cleared before the window is
    // destroyed.
    if (const auto* window = dynamic_cast<const ZebWindowElement*>(element.get())) DetachViewsFrom(window);
    element.reset();
}

void ZebWidgetRuntime::EndDeferringDeletions() {
    // DeleteEverything sets the depth to zero and calls this itself, so the count may already be
    // zero and must not go below it.
    if (m_deferDepth > 0) --m_deferDepth;
    // Events can trigger events. Only the outermost deferral, going from 1 to 0, carries out the
    // deletions.
    if (m_deferDepth > 0) return;
    // In the order asked for; a window still waiting here keeps the views that wait with it
    // from pointing at it once it is gone.
    // The list keeps its places (emptied one by one) until the end, so each deletion costs the same
    // however many wait.
    for (size_t i = 0; i < m_pendingDeletions.size(); ++i) {
        // Leaves a null in the list, which DetachViewsFrom skips when a window deleted later in
        // the loop walks the same list.
        std::unique_ptr<ZebObject> element = std::move(m_pendingDeletions[i]);
        Delete(std::move(element));
    }
    m_pendingDeletions.clear();
}

void ZebWidgetRuntime::DetachViewsFrom(const ZebWindowElement* window) {
    auto detach = [window](ZebObject* element) {
        // The cast gives null for anything that isn't a view, so the mixed lists below can be
        // passed through unsorted.
        auto* view = dynamic_cast<ZebViewElement*>(element);
        if (view != nullptr && view->GetParentWindow() == window) view->SetParentWindow(nullptr);
    };
    for (NameMap<ZebViewElement>* views : {&m_images, &m_texts, &m_textAreas}) {
        for (auto& [key, view] : *views) detach(view.get());
    }
    // Refused and queued views are in no map but may still point at the window, so both lists need
    // the same treatment.
    for (std::unique_ptr<ZebObject>& element : m_unregistered) detach(element.get());
    for (std::unique_ptr<ZebObject>& element : m_pendingDeletions) {
        if (element) detach(element.get());
    }
}

// The out parameter is written on success only. The runtime keeps ownership of the window.
bool ZebWidgetRuntime::FindWindow(const QZString& name, ZebWindowElement*& window) const {
    auto found = m_windows.find(ZebNameKey(name));
    if (found == m_windows.end()) return false;
    window = found->second.get();
    return true;
}

void ZebWidgetRuntime::GetAllWindows(std::vector<ZebWindowElement*>& windows) const {
    // Appends in key order without clearing what the caller's vector holds; the pointers are
    // borrowed and end with their windows.
    for (const auto& [name, window] : m_windows) windows.push_back(window.get());
}

ZebObjHotKey* ZebWidgetRuntime::FindHotKeyById(int id) const {
    // Zero counts as no id, so a hot key whose id is 0 is not returned for it.
    if (id == 0) return nullptr;
    for (const auto& [name, hotKey] : m_hotKeys) {
        if (hotKey->GetHotKeyId() == id) return hotKey.get();
    }
    return nullptr;
}

ZebObjAboutBox* ZebWidgetRuntime::GetFirstAboutBox() const {
    // First in key order, which need not be the one registered first.
    return m_aboutBoxes.empty() ? nullptr : m_aboutBoxes.begin()->second.get();
}

void ZebWidgetRuntime::CollectObjectsOfWindow(const ZebWindowElement* window,
                                              std::multimap<int, ZebViewElement*>& views) const {
    views.clear();
    for (const NameMap<ZebViewElement>* map : {&m_images, &m_texts, &m_textAreas}) {
        for (const auto& [name, view] : *map) {
            // The multimap sorts by z-order and keeps equal ones in the order added: images, then
            // texts, then text areas, by key within each.
            if (view->GetParentWindow() == window) views.emplace(view->GetZOrder(), view.get());
        }
    }
}

void ZebWidgetRuntime::AttachViewsToMainWindow() {
    if (m_mainWindow == nullptr) return;
    for (NameMap<ZebViewElement>* map : {&m_images, &m_texts, &m_textAreas}) {
        for (auto& [name, view] : *map) {
            // A view that already has a window keeps it, so calling this again does no harm. Views
            // whose window was deleted had their pointer cleared and are picked up by a later
            // call.
            if (view->GetParentWindow() == nullptr) view->SetParentWindow(m_mainWindow);
        }
    }
}

bool ZebWidgetRuntime::ValidateObjectName(const QZString& name, const QZString& fileName, int line,
                                          bool mustBeNew) const {
    // An empty name is accepted because registration replaces it with a generated one.
    if (name.IsEmpty()) return true;
    bool valid = true;
    if (!IsValidObjectName(name)) {
        ZebLogScriptError(
            fileName.c_str(), line,
            "Error: '%s' is not a valid name for an object.  Names must start with a letter and only "
            "letters, numbers and underscores are allowed",
            name.c_str());
        // Goes on to the second check, so a name that is both malformed and taken logs two errors.
        valid = false;
    }
    QZString message;
    if (mustBeNew && IsNameUsed(name, message)) {
        ZebLogScriptError(fileName.c_str(), line, "Error: %s.  Names must be unique", message.c_str());
        valid = false;
    }
    return valid;
}

bool ZebWidgetRuntime::IsNameUsed(const QZString& name, QZString& message) const {
    auto usedBy = [&](const char* what) {
        // The text passed in starts with a space or with "n ", which completes the article: "a"
        // and "n Image object" read "an Image object".
        message = QZString::Format("the name '%s' is already used by a%s", name.c_str(), what);
        return true;
    };
    auto usedByMenuItemOf = [&](const ZebObject* owner) {
        message =
            QZString::Format("the name '%s' is already used by a Context Menu Item in an object called '%s'",
                             name.c_str(), owner->GetName().c_str());
        return true;
    };
    // Each kind's own names come before the menu items of its elements; of those, the first
    // element in the kind's order that lists an item of the name (compared with case) is named.
    const ZebNameKey key(name);
    int listerRank = kRankNone;
    // The lister is followed only after its rank has matched a kind. If a window's menu item and a
    // text share the name, the rank is kRankWindows and the menu item is reported, since the texts
    // are looked at later.
    const ZebObject* lister = m_menuItems.FindLister(name, listerRank);
    if (m_windows.count(key) != 0) return usedBy(" Window object");
    if (listerRank == kRankWindows) return usedByMenuItemOf(lister);
    if (m_texts.count(key) != 0) return usedBy(" Text object");
    if (listerRank == kRankTexts) return usedByMenuItemOf(lister);
    if (m_textAreas.count(key) != 0) return usedBy(" TextArea");
    if (listerRank == kRankTextAreas) return usedByMenuItemOf(lister);
    if (m_images.count(key) != 0) return usedBy("n Image object");
    if (listerRank == kRankImages) return usedByMenuItemOf(lister);
    if (m_hotKeys.count(key) != 0) return usedBy(" HotKey");
    if (m_aboutBoxes.count(key) != 0) return usedBy("n AboutBox");
    return false;
}

QZString ZebWidgetRuntime::NextWindowName() {
    // Lives as long as the process and isn't reset by DeleteEverything, so a window of a later
    // load doesn't get a number used before. The counters below work the same way, one for each
    // kind.
    static int counter = 0;
    return NextName("window%03d", counter);
}

QZString ZebWidgetRuntime::NextImageName() {
    static int counter = 0;
    return NextName("image%03d", counter);
}

QZString ZebWidgetRuntime::NextTextName() {
    static int counter = 0;
    return NextName("text%03d", counter);
}

QZString ZebWidgetRuntime::NextTextAreaName() {
    static int counter = 0;
    return NextName("textArea%03d", counter);
}

QZString ZebWidgetRuntime::NextHotKeyName() {
    static int counter = 0;
    return NextName("hotKey%03d", counter);
}

QZString ZebWidgetRuntime::NextAboutBoxName() {
    static int counter = 0;
    return NextName("aboutbox%03d", counter);
}

QZString ZebWidgetRuntime::NextContextMenuItemName() {
    static int counter = 0;
    return NextName("ContextMenuItem%03d", counter);
}

QZString ZebWidgetRuntime::NextTimerName() {
    static int counter = 0;
    return NextName("Timer%03d", counter);
}

QZString ZebWidgetRuntime::NextPrefGroupName() {
    static int counter = 0;
    return NextName("prefGroup%03d", counter);
}

// --- actions and events

bool ZebWidgetRuntime::SetGlobalAction(const QZString& event, const ZebAction& action) {
    // A second action for the same event replaces the first.
    m_globalActions.insert_or_assign(event, action);
    return true;
}

bool ZebWidgetRuntime::GetGlobalAction(const QZString& event, ZebAction& action) const {
    auto found = m_globalActions.find(event);
    if (found == m_globalActions.end()) return false;
    action = found->second;
    return true;
}

float ZebWidgetRuntime::GetGlobalActionInterval(const QZString& event) const {
    auto found = m_globalActions.find(event);
    // An event without a global action gives the default interval, so the caller can't tell a
    // missing action from one set to that value.
    return found == m_globalActions.end() ? kDefaultGlobalInterval : found->second.interval;
}

bool ZebWidgetRuntime::TriggerEvent(ZebObject* element, const QZString& event, bool allowGlobal) {
    ZebAction action;
    QZString label;
    if (element != nullptr) {
        // Copied into a local, so the script can replace its own handler while it runs without
        // changing the action being run.
        action = element->GetAction(event);
        if (action.IsRunnable()) label = element->GetName() + QZString("/") + event;
    }
    // The element's own action wins; the global one is a fallback. The label shows which ran, for
    // example "main/onLoad" or "Global/onLoad".
    if (!action.IsRunnable() && allowGlobal) {
        auto found = m_globalActions.find(event);
        if (found != m_globalActions.end()) {
            action = found->second;
            label = QZString("Global/") + event;
        }
    }
    if (!action.IsRunnable()) return false;
    // The script may drop the last reference to an element, the target included; it is deleted
    // once the run (and the collection after it) is over.
    DeletionDeferral defer(*this);
    if (!ZebGetActionRunner().RunAction(action, element, label.c_str(), false))
        ZebLogFailedRun(label.c_str());
    // True says that a runnable action was found, not that it succeeded; a failed run is just
    // logged.
    return true;
}

bool ZebWidgetRuntime::HasEventAction(const ZebObject* element, const QZString& event) const {
    // There is no allowGlobal here: a runnable global action counts for whatever element is asked
    // about, so the answer can be true where TriggerEvent without globals returns false.
    if (element != nullptr && element->GetAction(event).IsRunnable()) return true;
    auto found = m_globalActions.find(event);
    return found != m_globalActions.end() && found->second.IsRunnable();
}

void ZebWidgetRuntime::MoveGlobalAction(const QZString& event, ZebObject* element) {
    auto found = m_globalActions.find(event);
    if (found == m_globalActions.end()) return;
    // An action the element already has is kept, and the global one is then dropped in the erase
    // below.
    if (element != nullptr && !element->GetAction(event).IsRunnable())
        element->SetAction(event, found->second);
    // Erased whether or not it was handed over, so the event has no global fallback afterwards.
    m_globalActions.erase(found);
}

void ZebWidgetRuntime::MoveGlobalMouseAndKeyActions() {
    // Without a main window the global actions stay where they are, and a later call can still
    // move them.
    if (m_mainWindow == nullptr) return;
    for (const char* event : kMainWindowEvents) MoveGlobalAction(QZString(event), m_mainWindow);
}

bool ZebWidgetRuntime::IsEventAllowed(const QZString& event, const QZString& kind) {
    QZString lowerKind = kind;
    lowerKind.MakeLower();
    // One row must match both the event and the kind, so an event outside the table is refused for
    // every kind. "onTimer" on "Window" fails, as its row lists just "widget".
    return std::any_of(
        std::begin(kEventTargetTable), std::end(kEventTargetTable), [&](const EventTarget& row) {
            return event.Compare(row.event, 1) == 0 && QZString(row.kinds).Find(lowerKind) >= 0;
        });
}

// --- options

bool ZebWidgetRuntime::SetWidgetOption(const QZString& name, bool value) {
    for (const char* option : kOptionTable) {
        if (name.Compare(option, 1) == 0) {
            // Keyed by the table's spelling and not the caller's, so one option has one entry.
            m_options.insert_or_assign(QZString(option), value);
            return true;
        }
    }
    return false;
}

bool ZebWidgetRuntime::GetWidgetOption(const QZString& name) {
    // Reading an option that was never set stores false for it, so this changes the map and can't
    // be const. The name is not checked against kOptionTable.
    return m_options.try_emplace(name, false).first->second;
}

// --- preferences

bool ZebWidgetRuntime::AddPreferenceGroup(const QZString& name, std::unique_ptr<ZebPreferenceGroup> group) {
    if (!group) return false;
    // Overwrites whatever name the group came with; an empty one is replaced by the next generated
    // name before ownership passes to m_preferences.
    group->SetName(name.IsEmpty() ? NextPrefGroupName() : name);
    m_preferences.AddPreferenceGroup(std::move(group));
    return true;
}
