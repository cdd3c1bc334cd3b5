/*
 * Turns registry operations into database work that m_impl runs. Paths and names are checked
 * before any of that work, so a bad one simply finds or changes nothing. RunRead takes a lambda
 * that sets a captured result; RunWrite takes one for the database and one that brings the cache
 * in line. KeyExists, ReadValue and Values answer from the entry that KeyEntry gives, while
 * SubKeyNames queries the tables. The database lambdas return SQLite codes and set their results
 * afresh, so a repeated run keeps nothing from an earlier one.
 */
#include "platform/registry/RegistryStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "platform/registry/RegistryHive.h"
#include "platform/registry/RegistryKeyPath.h"
#include "platform/registry/RegistryNames.h"
#include "platform/registry/RegistryStoreImpl.h"

RegistryStore& RegistryStore::CurrentUser() {
    static RegistryStore store(CurrentUserPath());
    return store;
}

std::string RegistryStore::CurrentUserPath() {
    return RegistryUserConfigFolder() + "/Tessivar/registry.sqlite3";
}

RegistryStore::RegistryStore(std::string databasePath)
    : m_impl(std::make_unique<Impl>(std::move(databasePath))) {}

// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
RegistryStore::~RegistryStore() = default;

std::string RegistryStore::DatabasePath() const { return m_impl->DatabasePath(); }

std::optional<RegistryChangeToken> RegistryStore::ChangeToken() { return m_impl->ChangeToken(); }

bool RegistryStore::KeyExists(std::string_view key) {
    const std::optional<RegistryKeyPath> path = RegistryKeyPath::Parse(key);
    if (!path) {
        return false;
    }
    bool exists = false;
    m_impl->RunRead("KeyExists", [&](RegistryStatements& s) {
        int rc = SQLITE_OK;
        const RegistryReadCache::Key* entry = m_impl->KeyEntry(s, path->folded, rc);
        // An entry can stand for a missing key, so having one does not yet mean that the key
        // exists.
        exists = entry != nullptr && entry->exists;
        return rc;
    });
    return exists;
}

bool RegistryStore::CreateKey(std::string_view key) {
    const std::optional<RegistryKeyPath> path = RegistryKeyPath::Parse(key);
    if (!path) {
        return false;
    }
    return m_impl->RunWrite(
        "CreateKey",
        [&](RegistryStatements& s) {
            // EnsureKey may insert several rows, which take effect together at the commit. A key
            // that already exists passes through unchanged.
            SqliteTransaction transaction(m_impl->Connection());
            if (transaction.BeginResult() != SQLITE_OK) {
                return transaction.BeginResult();
            }
            int rc = SQLITE_OK;
            s.EnsureKey(*path, rc);
            return SqliteSucceeded(rc) ? transaction.Commit() : rc;
        },
        [&] { m_impl->Cache().PatchKeyCreated(*path); });
}

std::optional<RegistryValue> RegistryStore::QueryValue(std::string_view key, std::string_view name) {
    RegistryValue value;
    if (!ReadValue(key, name, value)) {
        return std::nullopt;
    }
    return value;
}

bool RegistryStore::ReadValue(std::string_view key, std::string_view name, RegistryValue& out) {
    bool found = false;
    m_impl->RunRead("QueryValue", [&](RegistryStatements& s) {
        found = false;
        // The cache is used under the store's lock only, so the path is folded inside the lambda
        // and not before it.
        const std::string* folded = m_impl->Cache().FoldKey(key);
        // A bad path or name is no database failure, hence SQLITE_OK with found still false.
        if (folded == nullptr || !RegistryValueNameFits(name)) {
            return SQLITE_OK;
        }
        std::string& fold = m_impl->Cache().FoldedNameScratch();
        FoldRegistryName(name, fold);
        int rc = SQLITE_OK;
        if (const RegistryReadCache::Key* entry = m_impl->KeyEntry(s, *folded, rc)) {
            if (const auto value = entry->values.find(fold); value != entry->values.end()) {
                out.type = value->second.value.type;
                // Copies out of the cache into the room out.data already has. When nothing is
                // found, out is not written.
                out.data.assign(value->second.value.data.begin(), value->second.value.data.end());
                found = true;
            }
        }
        return rc;
    });
    return found;
}

bool RegistryStore::SetValue(std::string_view key, std::string_view name, std::uint32_t type,
                             std::span<const std::uint8_t> data) {
    const std::optional<RegistryKeyPath> path = RegistryKeyPath::Parse(key);
    if (!path || !RegistryValueNameFits(name)) {
        return false;
    }
    const std::string fold = RegistryFoldName(name);
    return m_impl->RunWrite(
        "SetValue",
        [&](RegistryStatements& s) {
            SqliteTransaction transaction(m_impl->Connection());
            if (transaction.BeginResult() != SQLITE_OK) {
                return transaction.BeginResult();
            }
            int rc = SQLITE_OK;
            // Writing a value creates its key. In an empty store, value x of A\B inserts A under
            // the root, B under A, and then the value with fold "X" and name "x"; one commit
            // covers all three rows.
            const std::int64_t id = s.EnsureKey(*path, rc);
            if (!SqliteSucceeded(rc)) {
                return rc;
            }
            SqliteStatementReset reset(s.upsertValue);
            s.upsertValue.BindInt64(1, id);
            s.upsertValue.BindText(2, fold);
            s.upsertValue.BindText(3, name);
            // Bound as 64 bits, so a type of 0xFFFFFFFF is stored as 4294967295 and not as -1.
            s.upsertValue.BindInt64(4, type);
            s.upsertValue.BindBlob(5, data);
            rc = s.upsertValue.Step();
            return rc == SQLITE_DONE ? transaction.Commit() : rc;
        },
        [&] { m_impl->Cache().PatchWrittenValue(*path, fold, name, type, data); });
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name) {
    const std::optional<RegistryKeyPath> path = RegistryKeyPath::Parse(key);
    if (!path || !RegistryValueNameFits(name)) {
        return false;
    }
    const std::string fold = RegistryFoldName(name);
    bool deleted = false;
    return m_impl->RunWrite(
               "DeleteValue",
               [&](RegistryStatements& s) {
                   // A single statement is its own transaction in SQLite. For a missing key the
                   // subquery is NULL and matches no row, so the change count tells a real
                   // deletion from a statement that succeeded without finding anything.
                   SqliteStatementReset reset(s.deleteValue);
                   s.deleteValue.BindText(1, path->folded);
                   s.deleteValue.BindText(2, fold);
                   const int rc = s.deleteValue.Step();
                   deleted = rc == SQLITE_DONE && sqlite3_changes(m_impl->Connection().Get()) > 0;
                   return rc;
               },
               [&] { m_impl->Cache().PatchDeletedValue(*path, fold); }) &&
           deleted;
}

bool RegistryStore::DeleteKey(std::string_view key) { return RemoveKey("DeleteKey", key, false); }

bool RegistryStore::DeleteTree(std::string_view key) { return RemoveKey("DeleteTree", key, true); }

// Shared by DeleteKey, which refuses a key with sub-keys, and DeleteTree, which takes them along.
// A tree may span many kept entries, so the cache is cleared instead of patched. RunWrite stands
// left of && because it must have run before deleted is read.
bool RegistryStore::RemoveKey(const char* operation, std::string_view key, bool withSubKeys) {
    const std::optional<RegistryKeyPath> path = RegistryKeyPath::Parse(key);
    if (!path || path->IsRoot()) {
        return false;
    }
    bool deleted = false;
    return m_impl->RunWrite(
               operation,
               [&](RegistryStatements& s) {
                   deleted = false;
                   SqliteTransaction transaction(m_impl->Connection());
                   if (transaction.BeginResult() != SQLITE_OK) {
                       return transaction.BeginResult();
                   }
                   int rc = SQLITE_OK;
                   const std::int64_t id = s.FindKey(path->folded, rc);
                   if (id == 0) {
                       return rc;
                   }
                   if (withSubKeys) {
                       if ((rc = s.ClearBelow(*path)) != SQLITE_OK) {
                           return rc;
                       }
                   } else {
                       // The block resets hasChild before the deletes start. A refusal is no
                       // database failure, so it returns SQLITE_OK and leaves deleted false.
                       SqliteStatementReset reset(s.hasChild);
                       s.hasChild.BindInt64(1, id);
                       rc = s.hasChild.Step();
                       if (rc != SQLITE_DONE) {
                           return rc == SQLITE_ROW ? SQLITE_OK : rc;  // has sub-keys: refused
                       }
                   }
                   // Both rows and values must go, because SQLite may give a freed id to a new
                   // key: if the highest id, 7, is deleted, the next key gets 7 again, and values
                   // left under 7 would appear in it.
                   for (SqliteStatement* statement : {&s.deleteKeyValues, &s.deleteKeyRow}) {
                       SqliteStatementReset reset(*statement);
                       statement->BindInt64(1, id);
                       rc = statement->Step();
                       if (rc != SQLITE_DONE) {
                           return rc;
                       }
                   }
                   rc = transaction.Commit();
                   deleted = rc == SQLITE_OK;
                   return rc;
               },
               [&] { m_impl->Cache().Clear(); }) &&
           deleted;
}

// A missing key gives nullopt, a key without sub-keys an empty list. The names come in the order
// of their folded paths but in the spelling first written.
std::optional<std::vector<std::string>> RegistryStore::SubKeyNames(std::string_view key) {
    const std::optional<RegistryKeyPath> path = RegistryKeyPath::Parse(key);
    if (!path) {
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> names;
    m_impl->RunRead("SubKeyNames", [&](RegistryStatements& s) {
        names.reset();
        // One transaction spans both queries, so that the id and the list come from the same
        // state.
        SqliteTransaction snapshot(m_impl->Connection(), false);
        int rc = SQLITE_OK;
        const std::int64_t id = s.FindKey(path->folded, rc);
        if (id == 0) {
            return rc;
        }
        SqliteStatementReset reset(s.subKeys);
        s.subKeys.BindInt64(1, id);
        std::vector<std::string> found;
        while ((rc = s.subKeys.Step()) == SQLITE_ROW) {
            found.push_back(s.subKeys.ColumnText(0));
        }
        // A listing cut short by an error leaves names empty instead of partial.
        if (rc == SQLITE_DONE) {
            names = std::move(found);
        }
        return rc;
    });
    return names;
}

// Reads the whole list on each call, so an index holds only while the keys stay the same. With A,
// B and C, index 1 is B; if A is then deleted, index 2 is past the end and C is missed. A caller
// that needs a steady list should take SubKeyNames once.
std::optional<std::string> RegistryStore::EnumSubKey(std::string_view key, std::size_t index) {
    std::optional<std::vector<std::string>> names = SubKeyNames(key);
    if (!names || index >= names->size()) {
        return std::nullopt;
    }
    return std::move((*names)[index]);
}

std::optional<std::vector<RegistryNamedValue>> RegistryStore::Values(std::string_view key) {
    const std::optional<RegistryKeyPath> path = RegistryKeyPath::Parse(key);
    if (!path) {
        return std::nullopt;
    }
    std::optional<std::vector<RegistryNamedValue>> values;
    m_impl->RunRead("Values", [&](RegistryStatements& s) {
        values.reset();
        int rc = SQLITE_OK;
        const RegistryReadCache::Key* entry = m_impl->KeyEntry(s, path->folded, rc);
        if (entry != nullptr && entry->exists) {
            // The map has no order of its own, so the items are sorted by folded name. Pointers
            // are sorted to avoid moving names and data about, and the values are then copied
            // because the entry stays with the cache.
            std::vector<const std::pair<const std::string, RegistryNamedValue>*> ordered;
            for (const auto& item : entry->values) {
                ordered.push_back(&item);
            }
            std::sort(ordered.begin(), ordered.end(),
                      [](const auto* a, const auto* b) { return a->first < b->first; });
            std::vector<RegistryNamedValue> found;
            for (const auto* item : ordered) {
                found.push_back(item->second);
            }
            values = std::move(found);
        }
        return rc;
    });
    return values;
}

bool RegistryStore::RestoreTree(std::string_view key, const std::string& hivePath) {
    const std::optional<RegistryKeyPath> target = RegistryKeyPath::Parse(key);
    if (!target) {
        return false;
    }
    // The hive is read in full before the write begins, so an unreadable one leaves the store as
    // it was. Failure can come as an empty result or as an exception; both end as a warning and
    // false.
    std::optional<RegistryHive> hive;
    try {
        std::string error;
        hive = RegistryHive::Read(hivePath, Impl::kBusyTimeoutMs, error);
        if (!hive) {
            RegistryLogWarning("cannot read the hive " + hivePath + ": " + error);
            return false;
        }
    } catch (const std::exception& e) {
        RegistryLogWarning("cannot read the hive " + hivePath + ": " + e.what());
        return false;
    }
    return m_impl->RunWrite(
        "RestoreTree",
        [&](RegistryStatements& s) {
            SqliteTransaction transaction(m_impl->Connection());
            if (transaction.BeginResult() != SQLITE_OK) {
                return transaction.BeginResult();
            }
            // The commit follows only a complete replacement, so a failure midway does not commit
            // a half-restored tree.
            const int rc = hive->ReplaceBelow(s, *target);
            return rc == SQLITE_OK ? transaction.Commit() : rc;
        },
        [&] { m_impl->Cache().Clear(); });
}
