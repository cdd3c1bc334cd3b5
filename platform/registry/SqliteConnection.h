#pragma once
// One SQLite connection, closed when its holder goes (statements first: they must be finalized
// before the connection). Used by one thread at a time (the registry store's lock guards it).
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

// Whether a result code means success: SQLITE_OK, or SQLITE_DONE or SQLITE_ROW of a step.
bool SqliteSucceeded(int rc) noexcept;

class SqliteConnection {
public:
    SqliteConnection() noexcept = default;
    SqliteConnection(SqliteConnection&&) noexcept = default;
    SqliteConnection& operator=(SqliteConnection&&) noexcept = default;

    // Opens the file with the SQLITE_OPEN_* flags; on failure the result is not Valid() and
    // error/errorText say why (extended result codes are on).
    static SqliteConnection Open(const std::string& path, int flags, int* error, std::string* errorText);

    bool Valid() const noexcept { return m_db != nullptr; }
    sqlite3* Get() const noexcept { return m_db.get(); }
    void Close() noexcept { m_db.reset(); }
    // Forgets the connection without closing it: for a connection inherited across fork(), whose
    // closing would act on the parent's locks and journal. Its memory is left to the process.
    void Abandon() noexcept { (void)m_db.release(); }

    // Whether a transaction is open on the connection.
    bool InTransaction() const noexcept;

    // Runs SQL without parameters (schema, pragmas, transaction control); returns the result code.
    int Execute(std::string_view sql) noexcept;
    int Execute(const char* sql) noexcept;
    // The connection's last error message.
    std::string ErrorText() const;

private:
    struct Closer {
        void operator()(sqlite3* db) const noexcept;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
};

// A write transaction (BEGIN IMMEDIATE, so the write lock is taken before anything is read and the
// busy timeout applies), rolled back when the scope ends without Commit(). Inside a transaction
// already open on the connection (a transaction of several calls), a write transaction is a
// savepoint of it, released by Commit() and rolled back to when the scope ends without one, and a
// read transaction does nothing, as the open one already reads one snapshot.
class SqliteTransaction {
public:
    // immediate false: a read transaction (BEGIN DEFERRED), for reads that need one snapshot.
    explicit SqliteTransaction(SqliteConnection& connection, bool immediate = true) noexcept;
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // The result of BEGIN.
    int BeginResult() const noexcept { return m_begin; }
    // The result of COMMIT; on failure the transaction is rolled back.
    int Commit() noexcept;

private:
    enum class Kind { Transaction, Savepoint, Joined };

    SqliteConnection& m_connection;
    Kind m_kind;
    int m_begin;
    bool m_open;
};
