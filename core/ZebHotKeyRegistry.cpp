#include "core/ZebHotKeyRegistry.h"

#include "core/ZebHotKey.h"
#include "core/ZebLog.h"

namespace {

constexpr std::uint32_t kVkTab = 0x09;
constexpr std::uint32_t kVkDelete = 0x2E;

// The combinations the desktop keeps for itself: switching windows and the secure attention keys.
bool IsRefusedCombination(std::uint32_t code, std::uint32_t flags) {
    if (code == kVkTab) return flags == kZebHotKeyAlt || flags == kZebHotKeyControl;
    return code == kVkDelete && flags == (kZebHotKeyControl | kZebHotKeyAlt);
}

class ZebRefusingHotKeyBackend final : public ZebHotKeyBackend {
public:
    int Register(int, std::uint32_t, std::uint32_t) override { return kZebHotKeyErrorNotSupported; }
    void Unregister(int) override {}
};

ZebRefusingHotKeyBackend& RefusingBackend() {
    static ZebRefusingHotKeyBackend backend;
    return backend;
}

ZebHotKeyBackend* installedBackend = nullptr;

std::string EntryKey(const QZString& modifiers, const QZString& key) {
    std::string text = modifiers.ToStdString();
    text += '+';
    text += key.ToStringView();
    return text;
}

unsigned char AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

bool ZebHotKeyRegistry::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = AsciiLower(static_cast<unsigned char>(a[i]));
        const unsigned char cb = AsciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

ZebHotKeyRegistry::ZebHotKeyRegistry(ZebHotKeyBackend* backend) : m_backend(backend) {}

ZebHotKeyBackend& ZebHotKeyRegistry::Backend() const {
    return m_backend ? *m_backend : ZebGetHotKeyBackend();
}

ZebHotKeyRegistry& ZebHotKeyRegistry::Process() {
    static ZebHotKeyRegistry registry;
    return registry;
}

void ZebHotKeyRegistry::ReleaseReference(Map::iterator it) {
    if (it->second.refCount > 1) {
        --it->second.refCount;
        return;
    }
    Backend().Unregister(it->second.id);
    m_entries.erase(it);
}

bool ZebHotKeyRegistry::IdInUse(int id) const {
    for (const auto& [text, entry] : m_entries) {
        if (entry.id == id) return true;
    }
    return false;
}

int ZebHotKeyRegistry::Register(const QZString& modifiers, const QZString& key, int id) {
    const std::uint32_t code = ZebKeyNameToVirtualKey(key);
    const std::uint32_t flags = ZebParseHotKeyModifiers(modifiers);
    if (id != 0) {
        // The caller's current registration is the entry held under its id, whatever texts it was
        // made with. Releasing that one (not the entry of the new texts, which may belong to others)
        // keeps a changed hot key from leaving its old combination grabbed; it goes first because the
        // caller stores the answer, and a 0 means it holds nothing any more.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.id == id) {
                ReleaseReference(it);
                break;
            }
        }
    }
    if (IsRefusedCombination(code, flags)) {
        ZebLogError("Cant register hot key (illegal combo)");
        return 0;
    }
    if (id == 0) id = m_nextId++;
    const std::string text = EntryKey(modifiers, key);
    if (auto it = m_entries.find(text); it != m_entries.end()) {
        ++it->second.refCount;
        return it->second.id;
    }
    // Others still share the caller's old combination under its id: the new one needs an id of its
    // own, or a press of either would be taken for the other.
    if (IdInUse(id)) id = m_nextId++;
    if (const int error = Backend().Register(id, flags, code); error != 0) {
        ZebLogError("Cant register hot key, err %d", error);
        return 0;
    }
    m_entries.emplace(text, Entry{1, id});
    ZebLogVerbose("Registered hotkey: %s+%s", modifiers.c_str(), key.c_str());
    return id;
}

void ZebHotKeyRegistry::Unregister(const QZString& modifiers, const QZString& key) {
    if (auto it = m_entries.find(EntryKey(modifiers, key)); it != m_entries.end()) ReleaseReference(it);
}

const ZebHotKeyRegistry::Entry* ZebHotKeyRegistry::Find(const QZString& modifiers,
                                                        const QZString& key) const {
    auto it = m_entries.find(EntryKey(modifiers, key));
    return it == m_entries.end() ? nullptr : &it->second;
}

int ZebRegisterHotKey(const QZString& modifiers, const QZString& key, int id) {
    return ZebHotKeyRegistry::Process().Register(modifiers, key, id);
}

void ZebUnregisterHotKey(const QZString& modifiers, const QZString& key) {
    ZebHotKeyRegistry::Process().Unregister(modifiers, key);
}

ZebHotKeyBackend& ZebGetHotKeyBackend() { return installedBackend ? *installedBackend : RefusingBackend(); }

ZebHotKeyBackend* ZebSetHotKeyBackend(ZebHotKeyBackend* backend) {
    ZebHotKeyBackend* previous = installedBackend;
    installedBackend = backend;
    return previous;
}
