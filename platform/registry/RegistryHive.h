#pragma once
// The restore of saved settings in the registry stand-in: a hive file is a database of the store's
// own schema, and its content (the keys and values below its root) replaces everything below one
// key of the store. Reading rebuilds each key's path from its parent chain; only keys that reach
// the hive's root count, so a damaged chain can neither loop nor smuggle names in. Names too long
// for the place they land in are left out. Thread: any; the write runs under the store's lock.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/RegistryStore.h"

struct RegistryKeyPath;
struct RegistryStatements;

class RegistryHive {
public:
    // The content of the hive file; nothing (error says why) when it cannot be read. Waits at most
    // busyTimeoutMs for a process that writes the hive.
    static std::optional<RegistryHive> Read(const std::string& hivePath, int busyTimeoutMs,
                                            std::string& error);

    // Replaces everything below the key (its values and sub-keys; the key itself is created when
    // missing) with the content, inside the caller's write transaction; the SQLite result code.
    int ReplaceBelow(RegistryStatements& s, const RegistryKeyPath& target) const;

private:
    std::vector<std::string> m_keys;  // paths relative to the hive's root, parents before children
    std::vector<std::pair<std::string, RegistryNamedValue>> m_values;  // by relative key path
};
