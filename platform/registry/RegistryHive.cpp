/*
 * Loads the keys and values of a SQLite hive file into memory and writes them below one key of the
 * store. Read links each row to its parent and walks outward from the root to build relative
 * paths. ReplaceBelow then empties the target, creates the keys and stores the values. As the
 * content is complete in memory before the store is touched, a hive that fails to read changes
 * nothing there.
 */
#include "platform/registry/RegistryHive.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string_view>

#include "platform/registry/RegistryKeyPath.h"
#include "platform/registry/RegistryNames.h"
#include "platform/registry/RegistryStatements.h"
#include "platform/registry/SqliteConnection.h"
#include "platform/registry/SqliteStatement.h"

std::optional<RegistryHive> RegistryHive::Read(const std::string& hivePath, int busyTimeoutMs,
                                               std::string& error) {
    int rc = SQLITE_OK;
    // A database in WAL mode may need its side files created or recovered even for reading, so
    // read-write is tried first and read-only only if that fails.
    SqliteConnection hive = SqliteConnection::Open(hivePath, SQLITE_OPEN_READWRITE, &rc, &error);
    if (!hive.Valid()) {
        hive = SqliteConnection::Open(hivePath, SQLITE_OPEN_READONLY, &rc, &error);
        if (!hive.Valid()) {
            return std::nullopt;
        }
    }
    sqlite3_busy_timeout(hive.Get(), busyTimeoutMs);
    // One transaction spans both selects, so the values belong to the same state of the hive as
    // the keys.
    SqliteTransaction snapshot(hive, false);
    SqliteStatement keys(hive.Get(), "SELECT id, parent, name FROM keys ORDER BY id");
    SqliteStatement values(hive.Get(), "SELECT key, name, type, data FROM vals");
    if (!keys.Valid() || !values.Valid()) {
        error = hive.ErrorText();
        return std::nullopt;
    }
    // No order between the ids of a parent and its child is assumed, so all rows are collected
    // before paths are built.
    std::map<std::int64_t, std::pair<std::int64_t, std::string>> rows;
    while ((rc = keys.Step()) == SQLITE_ROW) {
        rows[keys.ColumnInt64(0)] = {keys.ColumnIsNull(1) ? 0 : keys.ColumnInt64(1), keys.ColumnText(2)};
    }
    if (rc != SQLITE_DONE) {
        error = hive.ErrorText();
        return std::nullopt;
    }
    std::map<std::int64_t, std::vector<std::int64_t>> children;
    for (const auto& [id, row] : rows) {
        if (id != kRegistryRootKeyId) {
            children[row.first].push_back(id);
        }
    }
    RegistryHive content;
    std::map<std::int64_t, std::string> paths{{kRegistryRootKeyId, std::string()}};
    std::vector<std::int64_t> frontier{kRegistryRootKeyId};
    // Goes level by level, so a parent's path exists before its children need it and m_keys lists
    // parents first. Two keys that name each other as parent are never reached from the root and
    // so drop out.
    while (!frontier.empty()) {
        std::vector<std::int64_t> next;
        for (std::int64_t parent : frontier) {
            for (std::int64_t id : children[parent]) {
                const std::string& name = rows[id].second;
                std::vector<std::string_view> check;
                // The backslash needs its own test because SplitRegistryKeyPath trims outer
                // separators and would accept "\A" as the single name "A". An empty name splits
                // into no components and fails the size test.
                if (paths.count(id) != 0 || name.find('\\') != std::string::npos ||
                    !SplitRegistryKeyPath(name, check) || check.size() != 1) {
                    continue;  // not a key name: the key and everything below it are left out
                }
                // Inserting into a std::map leaves references valid, so above can still be used
                // while paths[id] is added.
                const std::string& above = paths[parent];
                paths[id] = above.empty() ? name : above + '\\' + name;
                content.m_keys.push_back(paths[id]);
                next.push_back(id);
            }
        }
        frontier = std::move(next);
    }
    while ((rc = values.Step()) == SQLITE_ROW) {
        const auto where = paths.find(values.ColumnInt64(0));
        // Values of a key that was left out go with it. Those of the root have an empty relative
        // path.
        if (where == paths.end()) {
            continue;
        }
        content.m_values.push_back(
            {where->second,
             {values.ColumnText(1),
              {static_cast<std::uint32_t>(values.ColumnInt64(2)), values.ColumnBlob(3)}}});
    }
    if (rc != SQLITE_DONE) {
        error = hive.ErrorText();
        return std::nullopt;
    }
    return content;
}

// Returns at the first SQLite error with the replacement half done, so the caller must roll back
// its transaction on anything but SQLITE_OK.
int RegistryHive::ReplaceBelow(RegistryStatements& s, const RegistryKeyPath& target) const {
    const std::string base = target.Joined();
    // With base "Software", "A\B" becomes "Software\A\B" and an empty relative path means the
    // target itself. An empty base is the store's root, where the relative path stands alone.
    const auto below = [&](const std::string& relative) {
        return relative.empty() ? base : (base.empty() ? relative : base + '\\' + relative);
    };
    int rc = SQLITE_OK;
    const std::int64_t id = s.EnsureKey(target, rc);
    if (!SqliteSucceeded(rc)) {
        return rc;
    }
    if ((rc = s.ClearBelow(target)) != SQLITE_OK) {
        return rc;
    }
    {
        // The target's own values are deleted by key id, as a step of their own. The block ends
        // the reset guard before the loops start.
        SqliteStatementReset reset(s.deleteKeyValues);
        s.deleteKeyValues.BindInt64(1, id);
        if ((rc = s.deleteKeyValues.Step()) != SQLITE_DONE) {
            return rc;
        }
    }
    // Keys get a pass of their own so that those without values are restored too.
    for (const std::string& relative : m_keys) {
        const std::string full = below(relative);
        const std::optional<RegistryKeyPath> path = RegistryKeyPath::Parse(full);
        if (!path) {
            continue;  // a name too long for a key here
        }
        s.EnsureKey(*path, rc);
        if (!SqliteSucceeded(rc)) {
            return rc;
        }
    }
    for (const auto& [relative, named] : m_values) {
        // This has to be a named string: path holds views into it, and a temporary would leave
        // them dangling.
        const std::string full = below(relative);
        const std::optional<RegistryKeyPath> path = RegistryKeyPath::Parse(full);
        if (!path || !RegistryValueNameFits(named.name)) {
            continue;
        }
        const std::int64_t keyId = s.EnsureKey(*path, rc);
        if (!SqliteSucceeded(rc)) {
            return rc;
        }
        SqliteStatementReset reset(s.upsertValue);
        s.upsertValue.BindInt64(1, keyId);
        // Both forms are bound: "Path" gives "PATH" here and keeps its spelling in the next
        // column.
        s.upsertValue.BindText(2, RegistryFoldName(named.name));
        s.upsertValue.BindText(3, named.name);
        s.upsertValue.BindInt64(4, named.value.type);
        s.upsertValue.BindBlob(5, named.value.data);
        if ((rc = s.upsertValue.Step()) != SQLITE_DONE) {
            return rc;
        }
    }
    return SQLITE_OK;
}
