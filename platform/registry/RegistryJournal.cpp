/*
 * Checkpoints the write-ahead log from a commit hook and watches its size. OnCommit only marks a
 * cut as due; Trim makes it later, outside the commit. The hook holds a raw pointer to this
 * object, so the object must keep its address for as long as the connection can commit.
 */
#include "platform/registry/RegistryJournal.h"

#include <sqlite3.h>

#include "platform/registry/SqliteConnection.h"
#include "platform/registry/SqliteStatement.h"

namespace {

constexpr int kCheckpointPages = 1000;
constexpr std::int64_t kSizeLimitBytes = 4 << 20;
constexpr const char* kSizeLimitPragma = "PRAGMA journal_size_limit=4194304";
static_assert(kSizeLimitBytes == 4194304, "the pragma names the limit");
constexpr std::int64_t kFrameHeaderBytes = 24;

}  // namespace

int RegistryJournal::Attach(SqliteConnection& db, int busyTimeoutMs) noexcept {
    m_db = db.Get();
    m_busyTimeoutMs = busyTimeoutMs;
    m_trimDue = false;
    SqliteStatement pageSize(m_db, "PRAGMA page_size");
    m_frameBytes = (pageSize.Valid() && pageSize.Step() == SQLITE_ROW ? pageSize.ColumnInt64(0) : 4096) +
                   kFrameHeaderBytes;
    const int rc = db.Execute(kSizeLimitPragma);
    if (rc == SQLITE_OK) {
        // A connection has one WAL hook, so this one displaces SQLite's automatic checkpoint.
        sqlite3_wal_hook(m_db, &RegistryJournal::OnCommit, this);
    }
    return rc;
}

void RegistryJournal::Detach() noexcept {
    m_db = nullptr;
    m_trimDue = false;
}

int RegistryJournal::OnCommit(void* self, sqlite3* db, const char* name, int frames) noexcept {
    if (frames < kCheckpointPages) {
        return SQLITE_OK;
    }
    // What SQLite's own automatic checkpoint does: copy what no reader still needs.
    int logged = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
    auto& journal = *static_cast<RegistryJournal*>(self);
    // With 4096-byte pages a frame is 4120 bytes: 1018 frames (4194160 bytes) stay within the
    // limit and 1019 exceed it.
    if (rc == SQLITE_OK && copied == logged && logged * journal.m_frameBytes > kSizeLimitBytes) {
        journal.m_trimDue = true;
    }
    // The commit has already succeeded, and an error returned here would surface from the
    // statement that made it.
    return SQLITE_OK;
}

void RegistryJournal::Trim() noexcept {
    if (m_db == nullptr || !m_trimDue) {
        return;
    }
    // Cleared before the attempt, so a cut that fails waits until a later commit marks it again.
    m_trimDue = false;
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}
