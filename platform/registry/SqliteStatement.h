#pragma once
// One prepared SQLite statement, finalized when its holder goes. Values are always bound as
// parameters, never spliced into the SQL text. Used by one thread at a time (the registry store's
// lock guards it).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement {
public:
    SqliteStatement() noexcept = default;
    // Prepares the SQL; Valid() tells whether that worked (the connection holds the error).
    SqliteStatement(sqlite3* db, std::string_view sql, bool persistent = false) noexcept;

    bool Valid() const noexcept { return m_statement != nullptr; }
    sqlite3_stmt* Get() const noexcept { return m_statement.get(); }

    // Parameters are numbered from 1. Texts and blobs are copied by SQLite.
    int BindText(int index, std::string_view text) noexcept;
    int BindBlob(int index, std::span<const std::uint8_t> bytes) noexcept;
    int BindInt64(int index, std::int64_t value) noexcept;
    int BindNull(int index) noexcept;

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() noexcept;
    // Ready to run again, with every parameter cleared.
    void Reset() noexcept;

    std::int64_t ColumnInt64(int column) const noexcept;
    std::string ColumnText(int column) const;
    std::vector<std::uint8_t> ColumnBlob(int column) const;
    bool ColumnIsNull(int column) const noexcept;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
};

// Resets a statement when the scope that runs it ends, however it ends.
class SqliteStatementReset {
public:
    explicit SqliteStatementReset(SqliteStatement& statement) noexcept : m_statement(statement) {}
    ~SqliteStatementReset() { m_statement.Reset(); }
    SqliteStatementReset(const SqliteStatementReset&) = delete;
    SqliteStatementReset& operator=(const SqliteStatementReset&) = delete;

private:
    SqliteStatement& m_statement;
};
