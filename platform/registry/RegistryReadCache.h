#pragma once
// What one process keeps of what it read from the registry stand-in: the values of each key it
// read, by folded key path, for as long as the shared change counter keeps the value it had when
// they were read (the cache's tag). A key is kept only when no write overlapped its read; keys of
// up to 1 MiB, all of them together up to 16 MiB. After a write of its own, the store patches what
// it keeps instead of dropping it. Used under the store's lock only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/registry/RegistryStore.h"

struct RegistryKeyPath;

class RegistryReadCache {
public:
    // The tag of a cache that holds nothing current.
    static constexpr std::uint64_t kNoTag = UINT64_MAX;

    // The values of one key as this process last read them.
    struct Key {
        bool exists = false;
        std::unordered_map<std::string, RegistryNamedValue> values;  // by folded name
        std::size_t bytes = 0;

        // A value read from the database.
        void Add(std::string fold, RegistryNamedValue named);
    };

    // Off: nothing is kept (without a shared counter, other processes' writes cannot be seen in time).
    void SetEnabled(bool enabled) noexcept { m_enabled = enabled; }
    bool Enabled() const noexcept { return m_enabled; }

    // The counter value under which everything kept was read (kNoTag: nothing is current).
    std::uint64_t Tag() const noexcept { return m_tag; }
    // After a write of this process that was patched in: what is kept is current under `tag`.
    void SetTag(std::uint64_t tag) noexcept { m_tag = tag; }

    // The kept entry of a key while the counter stands at the tag, else null. A counter that moved
    // drops everything kept, and what is read from now on is kept under the new value when it is
    // stable.
    const Key* Find(const std::string& folded, std::uint64_t generation);
    // An empty entry to read a key into.
    Key& StartRead();
    // The entry just read: kept when the counter stood at the tag before (`before`) and after the
    // read (`after`) and it is small enough, else handed out as it is. Valid until the next call.
    const Key* FinishRead(const std::string& folded, std::uint64_t before, std::uint64_t after);

    // After a write of a value: the kept key (when there is one) holds it, and it and the keys above
    // it exist.
    void PatchWrittenValue(const RegistryKeyPath& key, const std::string& fold, std::string_view name,
                           std::uint32_t type, std::span<const std::uint8_t> data);
    void PatchDeletedValue(const RegistryKeyPath& key, const std::string& fold);
    // The key and the keys above it exist now.
    void PatchKeyCreated(const RegistryKeyPath& key);

    // The folded form of a key path, null when the path is invalid. Callers read the values of one
    // key one after another, so the last path is remembered.
    const std::string* FoldKey(std::string_view key);
    // Room for folding a value name, reused from call to call.
    std::string& FoldedNameScratch() noexcept { return m_foldedName; }

    void Clear() noexcept;

private:
    bool m_enabled = false;
    std::uint64_t m_tag = kNoTag;
    std::unordered_map<std::string, Key> m_keys;
    std::size_t m_bytes = 0;
    Key m_scratch;
    std::string m_foldedKey;
    std::string m_foldedName;
    std::string m_lastKey;
    bool m_lastKeyValid = false;
    // The entry of the key in m_foldedKey, once found (nodes of the map stay put until it is cleared).
    const Key* m_lastEntry = nullptr;
};
