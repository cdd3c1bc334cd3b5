/*
 * Answers reads from memory and decides how long an answer may be reused. A read asks Find first;
 * after a miss the caller fills the entry from StartRead and hands it to FinishRead, which files
 * it only if the counter agreed with m_tag before and after. The Patch methods change keys that
 * are already kept and never add one, since an entry stands for all the values of its key.
 */
#include "platform/registry/RegistryReadCache.h"

#include <vector>

#include "platform/registry/RegistryGeneration.h"
#include "platform/registry/RegistryKeyPath.h"
#include "platform/registry/RegistryNames.h"

namespace {

constexpr std::size_t kMaxKeyBytes = 1 << 20;
constexpr std::size_t kMaxBytes = 16 << 20;
// What a value costs beyond its name and data, roughly.
constexpr std::size_t kValueOverhead = 64;

}  // namespace

void RegistryReadCache::Key::Add(std::string fold, RegistryNamedValue named) {
    // The sizes are taken before the moves, which leave named without its contents.
    bytes += named.name.size() + named.value.data.size() + kValueOverhead;
    values.emplace(std::move(fold), std::move(named));
}

const RegistryReadCache::Key* RegistryReadCache::Find(const std::string& folded, std::uint64_t generation) {
    if (m_enabled && generation == m_tag) {
        // The entry of the key folded last, while that key is asked for again.
        if (m_lastEntry != nullptr && &folded == &m_foldedKey) {
            return m_lastEntry;
        }
        if (const auto found = m_keys.find(folded); found != m_keys.end()) {
            m_lastEntry = &folded == &m_foldedKey ? &found->second : nullptr;
            return &found->second;
        }
        return nullptr;
    }
    Clear();
    // Under an unstable counter the tag becomes kNoTag, so what is read next is handed out but not
    // kept.
    m_tag = m_enabled && RegistryGeneration::IsStable(generation) ? generation : kNoTag;
    return nullptr;
}

RegistryReadCache::Key& RegistryReadCache::StartRead() {
    m_scratch = Key{};
    return m_scratch;
}

const RegistryReadCache::Key* RegistryReadCache::FinishRead(const std::string& folded, std::uint64_t before,
                                                            std::uint64_t after) {
    if (m_tag == before && after == before && m_scratch.bytes <= kMaxKeyBytes) {
        // Over the limit everything goes, not just the oldest: with 15.5 MiB kept, a read of 0.75
        // MiB leaves only itself. Clear also resets the tag, which is put back because the new
        // entry was read under it.
        if (m_bytes + m_scratch.bytes > kMaxBytes) {
            Clear();
            m_tag = before;
        }
        m_bytes += m_scratch.bytes;
        return &m_keys.insert_or_assign(folded, std::move(m_scratch)).first->second;
    }
    return &m_scratch;
}

void RegistryReadCache::PatchWrittenValue(const RegistryKeyPath& key, const std::string& fold,
                                          std::string_view name, std::uint32_t type,
                                          std::span<const std::uint8_t> data) {
    PatchKeyCreated(key);
    const auto entry = m_keys.find(key.folded);
    // No entry is made here: one with a single value would hide the key's other values from later
    // reads.
    if (entry == m_keys.end()) {
        return;
    }
    auto [slot, inserted] = entry->second.values.try_emplace(fold);
    if (inserted) {
        slot->second.name = std::string(name);
    }
    slot->second.value = RegistryValue{type, std::vector<std::uint8_t>(data.begin(), data.end())};
    entry->second.bytes += data.size() + name.size() + kValueOverhead;
    m_bytes += data.size() + name.size() + kValueOverhead;
}

void RegistryReadCache::PatchDeletedValue(const RegistryKeyPath& key, const std::string& fold) {
    if (const auto entry = m_keys.find(key.folded); entry != m_keys.end()) {
        entry->second.values.erase(fold);
    }
}

void RegistryReadCache::PatchKeyCreated(const RegistryKeyPath& key) {
    std::string prefix;
    // Entries that record a missing key must change too. For the names Soft and App the prefixes
    // tried are "" (the root), "SOFT" and "SOFT\APP".
    for (std::size_t i = 0; i <= key.names.size(); ++i) {
        if (i > 0) {
            if (i > 1) {
                prefix.push_back('\\');
            }
            prefix += RegistryFoldName(key.names[i - 1]);
        }
        if (const auto entry = m_keys.find(prefix); entry != m_keys.end()) {
            entry->second.exists = true;
        }
    }
}

const std::string* RegistryReadCache::FoldKey(std::string_view key) {
    // The flag makes the first call fold even for an empty path, which already equals the empty
    // m_lastKey.
    if (!m_lastKeyValid || key != m_lastKey) {
        m_lastKey.assign(key);
        m_lastKeyValid = FoldRegistryKeyPath(key, m_foldedKey);
        m_lastEntry = nullptr;
    }
    return m_lastKeyValid ? &m_foldedKey : nullptr;
}

void RegistryReadCache::Clear() noexcept {
    m_lastEntry = nullptr;
    m_keys.clear();
    m_bytes = 0;
    m_tag = kNoTag;
}
