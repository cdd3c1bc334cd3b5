#pragma once
// The process's system hot keys, shared by reference count between all hot-key elements: a map from
// the text key "<modifier text>+<key text>" (exactly as the caller gave them, compared without ASCII
// case, so 'Ctrl+A' and 'Control+A' are two entries while 'control+a' and 'Control+A' are one) to a
// reference count and the id the combination is registered under. Ids come from a counter whose first
// value is 2 (id 1 is the manager's show-all hot key, registered directly with the backend).
// Thread: user-interface thread only, like the backend it drives.
#include <cstddef>
#include <map>
#include <string>

#include "core/QZString.h"
#include "platform/ZebHotKeyBackend.h"

class ZebHotKeyRegistry {
public:
    struct Entry {
        int refCount = 0;
        int id = 0;
    };

    // backend null: the process backend (ZebGetHotKeyBackend) at the time of each call.
    explicit ZebHotKeyRegistry(ZebHotKeyBackend* backend = nullptr);
    // Leaves the system registrations alone: a process's grabs end with its display connection, and
    // at exit the backend may be gone already.
    ~ZebHotKeyRegistry() = default;
    ZebHotKeyRegistry(const ZebHotKeyRegistry&) = delete;
    ZebHotKeyRegistry& operator=(const ZebHotKeyRegistry&) = delete;

    // Registers (or shares) a combination and gives its id, or 0 after an error log line:
    // - a non-zero id is the caller's current registration: one reference of the entry held under
    //   that id (whatever its texts) is released first, even when the new combination is refused,
    //   so re-registering one's own combination adds no reference and changing to another one frees
    //   the old keys; callers must not unregister their old texts themselves as well;
    // - Alt+Tab, Control+Tab and Control+Alt+ForwardDelete (flags compared exactly) are refused;
    // - id 0 asks for a new id from the counter;
    // - an existing entry gains a reference and gives its id (callers store the returned id);
    // - otherwise the backend registers the combination.
    [[nodiscard]] int Register(const QZString& modifiers, const QZString& key, int id);
    // Drops one reference of the entry; the last one unregisters the system hot key. Absent: nothing.
    void Unregister(const QZString& modifiers, const QZString& key);

    // The entry of a text pair, or null.
    const Entry* Find(const QZString& modifiers, const QZString& key) const;
    std::size_t GetCount() const { return m_entries.size(); }

    // The process's registry (used by ZebRegisterHotKey and ZebUnregisterHotKey).
    static ZebHotKeyRegistry& Process();

private:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Map = std::map<std::string, Entry, NoCaseLess>;

    ZebHotKeyBackend& Backend() const;
    void ReleaseReference(Map::iterator it);
    bool IdInUse(int id) const;

    ZebHotKeyBackend* m_backend;
    Map m_entries;
    int m_nextId = 2;
};

// The process registry's Register and Unregister.
[[nodiscard]] int ZebRegisterHotKey(const QZString& modifiers, const QZString& key, int id);
void ZebUnregisterHotKey(const QZString& modifiers, const QZString& key);

// The backend of the process: the installed one, else one that refuses every registration with
// kZebHotKeyErrorNotSupported (no desktop with global keys: Wayland, offscreen, tests).
ZebHotKeyBackend& ZebGetHotKeyBackend();
// Installs a backend (not owned; nullptr goes back to the refusing one); returns the previous one.
ZebHotKeyBackend* ZebSetHotKeyBackend(ZebHotKeyBackend* backend);
