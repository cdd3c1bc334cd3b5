#pragma once
// ZebWidgetRuntime: the state of the one widget a process runs. The loader fills it; rendering,
// scripting and the application shell query it. It owns the widget's element objects in one name
// map per kind (names compared without case and width), keeps the widget's global actions, options
// and preference set, routes element events to the element's action or the widget's global one,
// and is the log functions' source of the debug level and widget name.
// Ownership: every registered element belongs to the runtime until its Remove call (made when the
// element's script object is finalised). An element refused registration (a duplicate name) is kept
// alive, unnamed in the maps, so what it already shows stays shown and its creator's pointer stays
// valid; such elements are freed with the runtime. Deletions asked for while a DeletionDeferral
// scope is open (the script host opens one around each garbage collection) take the element out of
// its map at once and delete it when the outermost scope closes.
// Thread: the user-interface thread only; no locks.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/QZString.h"
#include "core/ZebAction.h"
#include "core/ZebLogContext.h"
#include "core/ZebMenuItemIndex.h"
#include "core/ZebNameKey.h"
#include "core/ZebObjAboutBox.h"
#include "core/ZebObjHotKey.h"
#include "core/ZebPreferenceGroup.h"
#include "core/ZebPreferenceSet.h"
#include "core/ZebStringLessNoCase.h"
#include "core/ZebViewElement.h"
#include "core/ZebWindowElement.h"

class ZebWidgetRuntime final : public ZebLogContext {
public:
    // The widget options a description may set.
    static constexpr const char* kOptionAllowCustomObjectAttributes = "allowCustomObjectAttributes";
    static constexpr const char* kOptionDontRememberWindowPosition = "dontRememberWindowPosition";
    static constexpr const char* kOptionAllowArbitraryXML = "allowArbitraryXML";
    // The widget-window name of a first window registered without a name.
    static constexpr const char* kUnnamedMainWindowName = "!!main!!";
    // The interval of the "onTimer" timer when the widget gives no such action, in seconds.
    static constexpr float kDefaultGlobalInterval = 60.0f;

    // The process's runtime, created on first use; it is then the log functions' context.
    static ZebWidgetRuntime& Instance();

    ZebWidgetRuntime();
    ~ZebWidgetRuntime() override;
    ZebWidgetRuntime(const ZebWidgetRuntime&) = delete;
    ZebWidgetRuntime& operator=(const ZebWidgetRuntime&) = delete;

    // --- settings and state
    // 1 off (the default), 2 on, 3 errors, 4 verbose.
    int GetDebugLevel() const noexcept override { return m_debugLevel; }
    void SetDebugLevel(int level) noexcept { m_debugLevel = level; }
    // "off", "on", "errors", "verbose" (with case); any other text leaves the level as it is.
    void SetDebugLevelByName(const QZString& name);

    QZString GetWidgetName() const override { return m_widgetName; }
    void SetWidgetName(const QZString& name) { m_widgetName = name; }
    const QZString& GetVersion() const noexcept { return m_version; }
    void SetVersion(const QZString& version) { m_version = version; }
    const QZString& GetMinimumVersion() const noexcept { return m_minimumVersion; }
    void SetMinimumVersion(const QZString& version) { m_minimumVersion = version; }
    const QZString& GetRequiredPlatform() const noexcept { return m_requiredPlatform; }
    void SetRequiredPlatform(const QZString& platform) { m_requiredPlatform = platform; }
    const QZString& GetDefaultTracking() const noexcept { return m_defaultTracking; }
    void SetDefaultTracking(const QZString& tracking) { m_defaultTracking = tracking; }

    // Set by the loader once the whole description was read.
    bool IsLoaded() const noexcept { return m_loaded; }
    void SetLoaded(bool loaded) noexcept { m_loaded = loaded; }
    // Set by the application once the widget's "onLoad" action succeeded.
    bool IsOpened() const noexcept { return m_opened; }
    void SetOpened(bool opened) noexcept { m_opened = opened; }
    // Clears both flags and the z-order counter, before the application unloads its widget.
    void ResetLoadState() noexcept;
    int GetNextZOrder() const noexcept { return m_nextZOrder; }

    // The first window registered (and not removed since), or null.
    ZebWindowElement* GetMainWindow() const noexcept { return m_mainWindow; }
    bool IsMainWindowVisible() const;
    void SetMainWindowVisible(bool visible);

    // --- element registry
    // Always accepted. Without a z-order the window takes the next one. The first window becomes
    // the main window. An empty name becomes "window001", ... A window already registered under
    // the name moves to "__" + name (more "__" while that is taken too) and takes that name.
    bool RegisterWindow(const QZString& name, std::unique_ptr<ZebWindowElement> window);
    // Without a z-order the element takes the next one; an empty name becomes the kind's default
    // name; a name already in the kind's map is refused (false: the element stays unregistered);
    // the widget's defaultTracking word, when it is one, replaces the element's tracking.
    [[nodiscard]] bool RegisterImage(const QZString& name, std::unique_ptr<ZebViewElement> image);
    [[nodiscard]] bool RegisterText(const QZString& name, std::unique_ptr<ZebViewElement> text);
    [[nodiscard]] bool RegisterTextArea(const QZString& name, std::unique_ptr<ZebViewElement> textArea);
    // Default name and refusal of duplicates as above; no z-order, no tracking.
    [[nodiscard]] bool RegisterHotKey(const QZString& name, std::unique_ptr<ZebObjHotKey> hotKey);
    [[nodiscard]] bool RegisterAboutBox(const QZString& name, std::unique_ptr<ZebObjAboutBox> aboutBox);
    // Holds an element that nobody else owns (a timer or menu item whose script object could not be
    // made) until the runtime deletes its elements; RemoveElement finds it as well.
    void KeepElement(std::unique_ptr<ZebObject> element);

    // False for an empty name or one not in the map; otherwise the element leaves the map and is
    // deleted (after the open DeletionDeferral scopes, if any).
    bool RemoveWindow(const QZString& name);
    bool RemoveImage(const QZString& name);
    bool RemoveText(const QZString& name);
    bool RemoveTextArea(const QZString& name);
    bool RemoveHotKey(const QZString& name);
    // The same for the element itself, found by identity in whichever map holds it or among the
    // refused ones (the script host's finalisers use it: a name may be held by another element).
    // False when the runtime does not hold it.
    bool RemoveElement(const ZebObject* element);
    // Deletes every element now, views before the windows that show them (at process end, before
    // the script engine that holds their script objects goes away).
    void DeleteAllElements() { DeleteEverything(); }

    bool FindWindow(const QZString& name, ZebWindowElement*& window) const;
    // Appends every window in map order.
    void GetAllWindows(std::vector<ZebWindowElement*>& windows) const;
    // The hot key holding the system hot-key id, or null (also for id 0, which none holds).
    ZebObjHotKey* FindHotKeyById(int id) const;
    ZebObjAboutBox* GetFirstAboutBox() const;
    // Empties the output, then adds every image, text and text area (in that order of maps) whose
    // window is the given one (null: those without a window), keyed by z-order.
    void CollectObjectsOfWindow(const ZebWindowElement* window,
                                std::multimap<int, ZebViewElement*>& views) const;
    // Gives every image, text and text area without a window the main window, when there is one.
    void AttachViewsToMainWindow();

    // Logs (with the file and line) a name that is not a letter followed by letters, digits and
    // "_", and, when mustBeNew, a name already used by an element or a context-menu item. True when
    // neither was found; an empty name is valid.
    bool ValidateObjectName(const QZString& name, const QZString& fileName, int line, bool mustBeNew) const;
    // True, with the message "the name '...' is already used by ...", when an element or one of
    // their context-menu items bears the name.
    bool IsNameUsed(const QZString& name, QZString& message) const;

    // Process-wide default names, "%03d" from 001; the counters never reset.
    static QZString NextWindowName();
    static QZString NextImageName();
    static QZString NextTextName();
    static QZString NextTextAreaName();
    static QZString NextHotKeyName();
    static QZString NextAboutBoxName();
    static QZString NextContextMenuItemName();
    static QZString NextTimerName();
    static QZString NextPrefGroupName();

    // Holds deletions of removed elements back while it lives (the script host opens one around a
    // garbage collection, whose finalisers remove elements); the outermost scope deletes them.
    class DeletionDeferral {
    public:
        explicit DeletionDeferral(ZebWidgetRuntime& runtime) : m_runtime(runtime) {
            m_runtime.BeginDeferringDeletions();
        }
        ~DeletionDeferral() { m_runtime.EndDeferringDeletions(); }
        DeletionDeferral(const DeletionDeferral&) = delete;
        DeletionDeferral& operator=(const DeletionDeferral&) = delete;

    private:
        ZebWidgetRuntime& m_runtime;
    };
    void BeginDeferringDeletions() noexcept { ++m_deferDepth; }
    void EndDeferringDeletions();
    int GetPendingDeletionCount() const noexcept { return static_cast<int>(m_pendingDeletions.size()); }

    // --- actions and events
    // Stores a copy, replacing any global action of that event. Always true.
    bool SetGlobalAction(const QZString& event, const ZebAction& action);
    bool GetGlobalAction(const QZString& event, ZebAction& action) const;
    // The global action's interval in seconds (-1 when it gave none), 60 without such an action.
    float GetGlobalActionInterval(const QZString& event) const;
    // Runs the element's own action for the event when it has script or a function (labelled
    // "<name>/<event>"), else, when allowGlobal, the widget's global action ("Global/<event>"),
    // with the element as the event's target. True when an action ran. Elements removed while it
    // runs are deleted after it.
    bool TriggerEvent(ZebObject* element, const QZString& event, bool allowGlobal);
    // Whether TriggerEvent with allowGlobal would find something to run.
    bool HasEventAction(const ZebObject* element, const QZString& event) const;
    // Copies the global action of the event to the element unless the element has a runnable one
    // of its own; the global action is erased in either case.
    void MoveGlobalAction(const QZString& event, ZebObject* element);
    // With a main window: moves the global key and mouse actions to it.
    void MoveGlobalMouseAndKeyActions();
    // Whether the event handler may be set on the element kind ("widget", "window", "image", ...).
    static bool IsEventAllowed(const QZString& event, const QZString& kind);

    // --- options
    // False for a name outside the three options (compared without case).
    [[nodiscard]] bool SetWidgetOption(const QZString& name, bool value);
    // The stored value; a name never stored is entered as false.
    bool GetWidgetOption(const QZString& name);

    // --- preferences
    ZebPreferenceSet& GetPreferences() noexcept { return m_preferences; }
    const ZebPreferenceSet& GetPreferences() const noexcept { return m_preferences; }
    // An empty name becomes "prefGroup001", ... and is given to the group; then the group joins the
    // set in order. Always true.
    bool AddPreferenceGroup(const QZString& name, std::unique_ptr<ZebPreferenceGroup> group);
    // Secure preferences whose stored value could not be read at the last load (the secret store
    // did not answer), by name, with the value they were given instead. Saving leaves such a
    // preference out while it still holds that value, so the stand-in never replaces what is stored.
    std::map<std::string, QZString>& GetUnreadSecurePreferences() noexcept {
        return m_unreadSecurePreferences;
    }

private:
    template <class T>
    using NameMap = std::map<ZebNameKey, std::unique_ptr<T>>;
    // The maps, for finding a registered element by identity.
    enum class MapKind { kHotKeys, kWindows, kTexts, kTextAreas, kImages, kAboutBoxes };
    // Where the kinds whose context-menu items make names used come in the search for a used name.
    enum MenuRank : int {
        kRankWindows = 0,
        kRankTexts = 1,
        kRankTextAreas = 2,
        kRankImages = 3,
        kRankNone = -1
    };

    // Every entry enters and leaves the maps through these two, which keep the indexes in step.
    template <class T>
    void Insert(NameMap<T>& map, MapKind kind, typename NameMap<T>::const_iterator hint,
                const ZebNameKey& key, std::unique_ptr<T> element);
    template <class T>
    std::unique_ptr<T> Extract(NameMap<T>& map, typename NameMap<T>::iterator at) noexcept;
    static int MenuRankOf(MapKind kind) noexcept;

    template <class T>
    bool RegisterView(NameMap<T>& map, MapKind kind, const QZString& name, QZString (*nextName)(),
                      std::unique_ptr<T> element);
    template <class T>
    bool RegisterNamed(NameMap<T>& map, MapKind kind, const QZString& name, QZString (*nextName)(),
                       std::unique_ptr<T> element);
    template <class T>
    bool Remove(NameMap<T>& map, const QZString& name);
    template <class T>
    void RemoveAt(NameMap<T>& map, typename NameMap<T>::iterator at);
    template <class T>
    bool RemoveKey(NameMap<T>& map, const ZebNameKey& key);
    void TakeZOrder(ZebObject& element);
    void Delete(std::unique_ptr<ZebObject> element);
    // Before a window goes: the views that show in it (registered, refused or pending) forget it.
    void DetachViewsFrom(const ZebWindowElement* window);
    void DeleteEverything();

    ZebPreferenceSet m_preferences;
    bool m_loaded = false;
    bool m_opened = false;
    int m_nextZOrder = 0;
    int m_debugLevel = 1;
    QZString m_version;
    QZString m_minimumVersion;
    QZString m_requiredPlatform;
    QZString m_widgetName;
    QZString m_defaultTracking;
    ZebWindowElement* m_mainWindow = nullptr;
    NameMap<ZebObjHotKey> m_hotKeys;
    NameMap<ZebWindowElement> m_windows;
    NameMap<ZebViewElement> m_texts;
    NameMap<ZebViewElement> m_textAreas;
    NameMap<ZebViewElement> m_images;
    NameMap<ZebObjAboutBox> m_aboutBoxes;
    // Every registered element: its map and its entry's key there.
    std::unordered_map<const ZebObject*, std::pair<MapKind, const ZebNameKey*>> m_registered;
    // The context-menu items of the registered windows, texts, text areas and images, by name.
    ZebMenuItemIndex m_menuItems;
    // For each window name that windows stepped aside from: the number of "__" prefixes from which
    // a free name may begin (all fewer are taken). Forgotten whenever a window goes.
    std::map<ZebNameKey, int> m_stepAsideDepths;
    std::map<QZString, ZebAction, ZebStringLessNoCase> m_globalActions;
    std::map<QZString, bool, ZebStringLessNoCase> m_options;
    std::map<std::string, QZString> m_unreadSecurePreferences;
    std::vector<std::unique_ptr<ZebObject>> m_unregistered;
    std::vector<std::unique_ptr<ZebObject>> m_pendingDeletions;
    int m_deferDepth = 0;
};
