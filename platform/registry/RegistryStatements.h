#pragma once
// The SQL of the registry stand-in: its schema and the statements of one open database, prepared
// once and finalized before the database closes, with the key lookups that several operations
// share. Two tables: keys (each with its parent, the spelling first written and the folded path,
// '' for the root, whose id is 1) and vals (by key and folded name). Every name is bound as a
// parameter. Used under the store's lock only.
#include <cstdint>

#include "platform/registry/SqliteConnection.h"
#include "platform/registry/SqliteStatement.h"

struct RegistryKeyPath;

constexpr std::int64_t kRegistryRootKeyId = 1;

// Creates the tables that are missing and sets the schema version of a new database, in one
// transaction; the SQLite result code. A database whose schema stands is only read.
int CreateRegistrySchema(SqliteConnection& db);

struct RegistryStatements {
    explicit RegistryStatements(sqlite3* db);

    bool Valid() const;

    // The id of a key, 0 when it is missing; rc receives the result code.
    std::int64_t FindKey(const std::string& folded, int& rc);
    // The id of the key, created with every missing key above it; 0 on failure (rc says why).
    std::int64_t EnsureKey(const RegistryKeyPath& key, int& rc);
    // Deletes every key below the key and every value of those keys; the key's own values stay.
    int ClearBelow(const RegistryKeyPath& key);

    sqlite3* db;
    SqliteStatement findKey;
    SqliteStatement insertKey;
    SqliteStatement queryValue;
    SqliteStatement upsertValue;
    SqliteStatement deleteValue;
    SqliteStatement hasChild;
    SqliteStatement deleteKeyValues;
    SqliteStatement deleteKeyRow;
    SqliteStatement deleteBelowValues;
    SqliteStatement deleteBelowKeys;
    SqliteStatement deleteAllValues;
    SqliteStatement deleteAllKeys;
    SqliteStatement subKeys;
    SqliteStatement values;
};
