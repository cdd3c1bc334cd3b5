#pragma once
// The write-ahead log of one connection of the registry stand-in, held to its normal size. SQLite
// appends every commit to the log and copies it into the database at checkpoints (here, as by
// default, after each commit once the log holds 1000 pages); it starts the log over only once a
// checkpoint has copied everything and no reader still looks at an older snapshot. A reader that
// holds a snapshot for long, or a full disk that fails the checkpoints, lets the log grow, and the
// file would keep that size for ever. So the log is cut back to 4 MiB whenever SQLite starts it
// over; and when a checkpoint after a commit finds that it could copy a log grown past that
// limit completely, the connection cuts the log to nothing once its write has ended, without
// waiting for any reader or writer (if one came in between, the next start-over cuts it back).
// Thread: that of the connection (under the store's lock).
#include <cstdint>

struct sqlite3;
class SqliteConnection;

class RegistryJournal {
public:
    // Sets the limit and the checkpoints on a connection just switched to WAL mode; the SQLite
    // result code. busyTimeoutMs is the connection's busy timeout, put back after each cut.
    int Attach(SqliteConnection& db, int busyTimeoutMs) noexcept;
    // The connection is gone (closed or abandoned).
    void Detach() noexcept;
    // After a write of the connection has ended: cuts a log that grew past the limit, when it can.
    void Trim() noexcept;

private:
    static int OnCommit(void* self, sqlite3* db, const char* name, int frames) noexcept;

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = 0;
    std::int64_t m_frameBytes = 0;  // one page with its frame header
    bool m_trimDue = false;
};
