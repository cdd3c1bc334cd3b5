/*
 * Owns a SQLite handle and runs transactions on it. Open returns a holder that has the handle only
 * if the open succeeded. SqliteTransaction asks the connection whether a transaction is already
 * open and from that picks BEGIN, a savepoint or nothing. Its Commit ends what it began and the
 * destructor undoes what is still open, so it must end before its connection does.
 */
#include "platform/registry/SqliteConnection.h"

#include <sqlite3.h>

#include <string>

bool SqliteSucceeded(int rc) noexcept { return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW; }

void SqliteConnection::Closer::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

SqliteConnection SqliteConnection::Open(const std::string& path, int flags, int* error,
                                        std::string* errorText) {
    SqliteConnection connection;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (db != nullptr) {
        sqlite3_extended_result_codes(db, 1);
    }
    if (rc != SQLITE_OK) {
        if (error != nullptr) {
            *error = db != nullptr ? sqlite3_extended_errcode(db) : rc;
        }
        if (errorText != nullptr) {
            *errorText = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        }
        // A failed open usually still leaves a handle that holds the error, so it is closed only
        // after its code and message were read; closing null does nothing.
        sqlite3_close_v2(db);
        return connection;
    }
    if (error != nullptr) {
        *error = SQLITE_OK;
    }
    connection.m_db.reset(db);
    return connection;
}

int SqliteConnection::Execute(std::string_view sql) noexcept {
    // exec needs a NUL-terminated text.
    try {
        const std::string text(sql);
        return sqlite3_exec(m_db.get(), text.c_str(), nullptr, nullptr, nullptr);
    } catch (...) {
        return SQLITE_NOMEM;
    }
}

int SqliteConnection::Execute(const char* sql) noexcept {
    return sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr);
}

std::string SqliteConnection::ErrorText() const { return m_db ? sqlite3_errmsg(m_db.get()) : "no database"; }

bool SqliteConnection::InTransaction() const noexcept {
    return m_db && sqlite3_get_autocommit(m_db.get()) == 0;
}

namespace {

// One name serves every savepoint: they nest, and each release or rollback names the innermost.
constexpr const char* kSavepoint = "SAVEPOINT registry_call";
constexpr const char* kReleaseSavepoint = "RELEASE registry_call";
// ROLLBACK TO undoes the changes but keeps the savepoint on the stack; without the RELEASE, the
// enclosing savepoint's next release would hit this one instead.
constexpr const char* kRollbackSavepoint = "ROLLBACK TO registry_call; RELEASE registry_call";

}  // namespace

SqliteTransaction::SqliteTransaction(SqliteConnection& connection, bool immediate) noexcept
    : m_connection(connection),
      m_kind(!connection.InTransaction() ? Kind::Transaction
             : immediate                 ? Kind::Savepoint
                                         : Kind::Joined) {
    switch (m_kind) {
        case Kind::Transaction:
            m_begin = connection.Execute(immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
            break;
        case Kind::Savepoint:
            m_begin = connection.Execute(kSavepoint);
            break;
        case Kind::Joined:
            m_begin = SQLITE_OK;
            break;
    }
    // False for Joined, so neither the destructor nor Commit ends a transaction that this object
    // did not begin.
    m_open = m_begin == SQLITE_OK && m_kind != Kind::Joined;
}

SqliteTransaction::~SqliteTransaction() {
    if (!m_open) {
        return;
    }
    if (m_kind == Kind::Savepoint) {
        m_connection.Execute(kRollbackSavepoint);
    } else {
        m_connection.Execute("ROLLBACK");
    }
}

int SqliteTransaction::Commit() noexcept {
    if (m_kind == Kind::Joined) {
        return m_begin;
    }
    if (!m_open) {
        // A failed BEGIN reports its own code again; a second Commit after a successful one gets
        // SQLITE_MISUSE.
        return m_begin != SQLITE_OK ? m_begin : SQLITE_MISUSE;
    }
    const int rc = m_connection.Execute(m_kind == Kind::Savepoint ? kReleaseSavepoint : "COMMIT");
    // After a failed COMMIT, such as on a busy database, m_open stays true and the destructor
    // rolls back.
    if (rc == SQLITE_OK) {
        m_open = false;
    }
    return rc;
}
