/*
 * Creates the tables and holds the key operations built on them. CreateRegistrySchema has to
 * succeed before a RegistryStatements is made, because its statements name the tables and would
 * not prepare without them. FindKey is the base on which EnsureKey walks down a path. The tables
 * declare no foreign keys, so whoever deletes a key must delete its values too. The methods of
 * RegistryStatements open no transaction; the caller's must cover them where several rows change
 * together.
 */
#include "platform/registry/RegistryStatements.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryKeyPath.h"
#include "platform/registry/RegistryNames.h"

namespace {

constexpr int kSchemaVersion = 1;

// The root's parent is NULL, so a search by parent never returns it, while top-level keys have
// parent 1. The index holds the path after the parent, so children come out in path order without
// a sort. IF NOT EXISTS and OR IGNORE let the script run again over parts that already stand.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER,"
    "  name TEXT NOT NULL,"          // the spelling first written
    "  path TEXT NOT NULL UNIQUE);"  // folded names joined by backslashes; '' is the root
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, path);"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL,"
    "  fold TEXT NOT NULL,"
    "  name TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, fold)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO keys(id, parent, name, path) VALUES(1, NULL, '', '');";

// Whether every part of the schema stands, so that opening needs no write (and does not wait for
// another process's transaction).
bool SchemaInPlace(SqliteConnection& db) {
    // Without the keys table this does not prepare, and Valid() then makes the answer false.
    SqliteStatement check(
        db.Get(),
        "SELECT (SELECT user_version FROM pragma_user_version) <> 0"
        " AND EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'keys_by_parent')"
        " AND EXISTS(SELECT 1 FROM keys WHERE id = 1)");
    return check.Valid() && check.Step() == SQLITE_ROW && check.ColumnInt64(0) == 1;
}

}  // namespace

int CreateRegistrySchema(SqliteConnection& db) {
    if (SchemaInPlace(db)) {
        return SQLITE_OK;
    }
    SqliteTransaction transaction(db);
    if (transaction.BeginResult() != SQLITE_OK) {
        return transaction.BeginResult();
    }
    SqliteStatement version(db.Get(), "PRAGMA user_version");
    if (!version.Valid()) {
        return sqlite3_extended_errcode(db.Get());
    }
    int rc = version.Step();
    const std::int64_t stored = rc == SQLITE_ROW ? version.ColumnInt64(0) : 0;
    // Ends the read of the version before the tables change and the transaction commits.
    version.Reset();
    if (rc != SQLITE_ROW) {
        return rc;
    }
    rc = db.Execute(kSchema);
    // A stored version other than 0 is left as it is.
    if (rc == SQLITE_OK && stored == 0) {
        rc = db.Execute("PRAGMA user_version=" + std::to_string(kSchemaVersion));
    }
    return rc == SQLITE_OK ? transaction.Commit() : rc;
}

// The member db must stay declared before the statements: members are initialized in declaration
// order, and each statement is prepared from it. The update part of upsertValue leaves out name,
// so writing "Color" over "color" changes the type and data but keeps the spelling "color".
RegistryStatements::RegistryStatements(sqlite3* connection)
    : db(connection),
      findKey(db, "SELECT id FROM keys WHERE path = ?1", true),
      insertKey(db, "INSERT INTO keys(parent, name, path) VALUES(?1, ?2, ?3)", true),
      queryValue(db,
                 "SELECT v.type, v.data FROM keys k JOIN vals v ON v.key = k.id "
                 "WHERE k.path = ?1 AND v.fold = ?2",
                 true),
      upsertValue(db,
                  "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                  "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
                  true),
      deleteValue(db, "DELETE FROM vals WHERE key = (SELECT id FROM keys WHERE path = ?1) AND fold = ?2",
                  true),
      hasChild(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1", true),
      deleteKeyValues(db, "DELETE FROM vals WHERE key = ?1", true),
      deleteKeyRow(db, "DELETE FROM keys WHERE id = ?1", true),
      deleteBelowValues(db,
                        "DELETE FROM vals WHERE key IN "
                        "(SELECT id FROM keys WHERE path >= ?1 AND path < ?2)",
                        true),
      deleteBelowKeys(db, "DELETE FROM keys WHERE path >= ?1 AND path < ?2", true),
      deleteAllValues(db, "DELETE FROM vals", true),
      deleteAllKeys(db, "DELETE FROM keys WHERE id <> 1", true),
      subKeys(db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY path", true),
      values(db, "SELECT fold, name, type, data FROM vals WHERE key = ?1 ORDER BY fold", true) {}

bool RegistryStatements::Valid() const {
    for (const SqliteStatement* s : {&findKey, &insertKey, &queryValue, &upsertValue, &deleteValue, &hasChild,
                                     &deleteKeyValues, &deleteKeyRow, &deleteBelowValues, &deleteBelowKeys,
                                     &deleteAllValues, &deleteAllKeys, &subKeys, &values}) {
        if (!s->Valid()) {
            return false;
        }
    }
    return true;
}

// A missing key gives 0 with SQLITE_DONE and a failure gives 0 with its error code, so callers
// must look at rc before they take 0 as missing.
std::int64_t RegistryStatements::FindKey(const std::string& folded, int& rc) {
    SqliteStatementReset reset(findKey);
    findKey.BindText(1, folded);
    rc = findKey.Step();
    if (rc == SQLITE_ROW) {
        rc = SQLITE_OK;
        return findKey.ColumnInt64(0);
    }
    return 0;
}

// A stored key, the root included, is found by the first lookup. Otherwise the path is walked from
// the top: for A\B\C with only A stored, A is found, B is inserted with A's id as parent, then C
// with B's. A failed insert does not undo the ones before it, so the call belongs inside a
// transaction.
std::int64_t RegistryStatements::EnsureKey(const RegistryKeyPath& key, int& rc) {
    std::int64_t id = FindKey(key.folded, rc);
    if (id != 0 || !SqliteSucceeded(rc)) {
        return id;
    }
    std::int64_t parent = kRegistryRootKeyId;
    std::vector<std::string_view> prefix;
    for (std::string_view name : key.names) {
        prefix.push_back(name);
        const std::string folded = RegistryFoldedPath(prefix);
        id = FindKey(folded, rc);
        if (!SqliteSucceeded(rc)) {
            return 0;
        }
        if (id == 0) {
            SqliteStatementReset reset(insertKey);
            insertKey.BindInt64(1, parent);
            insertKey.BindText(2, name);
            insertKey.BindText(3, folded);
            rc = insertKey.Step();
            if (rc != SQLITE_DONE) {
                return 0;
            }
            // The id column is an INTEGER PRIMARY KEY and therefore the rowid itself.
            id = sqlite3_last_insert_rowid(db);
        }
        parent = id;
    }
    rc = SQLITE_OK;
    return parent;
}

int RegistryStatements::ClearBelow(const RegistryKeyPath& key) {
    if (key.IsRoot()) {
        for (SqliteStatement* statement : {&deleteAllValues, &deleteAllKeys}) {
            SqliteStatementReset reset(*statement);
            if (const int rc = statement->Step(); rc != SQLITE_DONE) {
                return rc;
            }
        }
        return SQLITE_OK;
    }
    // Values go first, because their DELETE finds the ids through the keys rows that the second
    // statement removes. The range of paths is half-open: BelowFirst() is included, BelowLimit()
    // is not.
    for (SqliteStatement* statement : {&deleteBelowValues, &deleteBelowKeys}) {
        SqliteStatementReset reset(*statement);
        statement->BindText(1, key.BelowFirst());
        statement->BindText(2, key.BelowLimit());
        if (const int rc = statement->Step(); rc != SQLITE_DONE) {
            return rc;
        }
    }
    return SQLITE_OK;
}
