/*
 * Takes one prepared statement through its cycle of prepare, bind, step, read columns and reset.
 * Result codes go back to the caller unchanged. The text and blob readers copy the data out, so
 * their results outlive the next Step or Reset; columns hold a row only after Step returned
 * SQLITE_ROW.
 */
#include "platform/registry/SqliteStatement.h"

#include <sqlite3.h>

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql, bool persistent) noexcept {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                           persistent ? SQLITE_PREPARE_PERSISTENT : 0, &statement, nullptr) == SQLITE_OK) {
        m_statement.reset(statement);
    } else {
        sqlite3_finalize(statement);
    }
}

int SqliteStatement::BindText(int index, std::string_view text) noexcept {
    // A non-null pointer even for "", so that an empty text is never bound as NULL.
    return sqlite3_bind_text64(m_statement.get(), index, text.empty() ? "" : text.data(), text.size(),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

int SqliteStatement::BindBlob(int index, std::span<const std::uint8_t> bytes) noexcept {
    // SQLite binds a null pointer as NULL, and an empty span may carry one; this byte's address
    // makes it a zero-length blob instead.
    static const std::uint8_t kNothing = 0;
    return sqlite3_bind_blob64(m_statement.get(), index, bytes.empty() ? &kNothing : bytes.data(),
                               bytes.size(), SQLITE_TRANSIENT);
}

int SqliteStatement::BindInt64(int index, std::int64_t value) noexcept {
    return sqlite3_bind_int64(m_statement.get(), index, value);
}

int SqliteStatement::BindNull(int index) noexcept { return sqlite3_bind_null(m_statement.get(), index); }

int SqliteStatement::Step() noexcept { return sqlite3_step(m_statement.get()); }

void SqliteStatement::Reset() noexcept {
    if (m_statement) {
        sqlite3_reset(m_statement.get());
        // sqlite3_reset keeps the bindings, so without this a parameter not bound for the next run
        // would reuse its old value.
        sqlite3_clear_bindings(m_statement.get());
    }
}

std::int64_t SqliteStatement::ColumnInt64(int column) const noexcept {
    return sqlite3_column_int64(m_statement.get(), column);
}

std::string SqliteStatement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    // Asked after the text, because converting to text can change the byte count; the explicit
    // size also keeps embedded NULs.
    const int size = sqlite3_column_bytes(m_statement.get(), column);
    return text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(size));
}

std::vector<std::uint8_t> SqliteStatement::ColumnBlob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement.get(), column));
    const int size = sqlite3_column_bytes(m_statement.get(), column);
    // SQLite returns null for a zero-length blob too, so NULL and empty both give an empty vector;
    // ColumnIsNull tells them apart.
    return data == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(data, data + size);
}

bool SqliteStatement::ColumnIsNull(int column) const noexcept {
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}
