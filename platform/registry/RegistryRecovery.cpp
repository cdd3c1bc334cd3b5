/*
 * Sorts SQLite result codes into damage and other failures, checks the content and schema of an
 * open database, and renames a damaged one. The checks answer with result codes too, so a wrong
 * schema (SQLITE_NOTADB) goes through the same sorting as an error from SQLite itself. The move
 * takes the file lock, enters a write section and compares the file's identity, in that order,
 * before it renames anything.
 */
#include "platform/registry/RegistryRecovery.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/ZebUniqueFd.h"
#include "platform/registry/RegistryGeneration.h"
#include "platform/registry/RegistryLog.h"
#include "platform/registry/SqliteConnection.h"
#include "platform/registry/SqliteStatement.h"

namespace {

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Holds an exclusive lock on a file beside the database while a damaged database is moved aside,
// so that two processes never both move files away (the second would move the fresh store).
class RecoveryLock {
public:
    // Tries every 5 ms without blocking until the deadline, so that a stuck process cannot hold
    // this one up for good. An error other than EWOULDBLOCK ends the attempt at once. The
    // constructor does not report failure, so callers must ask Locked().
    RecoveryLock(const std::string& databasePath, int timeoutMs)
        : m_fd(::open((databasePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (m_fd.Get() < 0) {
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_locked = true;
    }
    // The lock file itself stays, so that later processes lock the same file.
    ~RecoveryLock() {
        if (m_locked) {
            ::flock(m_fd.Get(), LOCK_UN);
        }
    }
    RecoveryLock(const RecoveryLock&) = delete;
    RecoveryLock& operator=(const RecoveryLock&) = delete;

    bool Locked() const noexcept { return m_locked; }

private:
    ZebUniqueFd m_fd;
    bool m_locked = false;
};

}  // namespace

bool IsRegistryDamage(int rc) {
    // Extended codes keep the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) gives 11,
    // which is SQLITE_CORRUPT.
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

RegistryOpenResult ClassifyRegistryOpenFailure(int rc) {
    const int primary = rc & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        return RegistryOpenResult::Busy;
    }
    // Codes not named here or above, such as SQLITE_IOERR and SQLITE_FULL, end as Passing, so they
    // do not count as damage.
    if (IsRegistryDamage(rc) || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
        primary == SQLITE_PERM || primary == SQLITE_ERROR) {
        return RegistryOpenResult::Damaged;
    }
    return RegistryOpenResult::Passing;
}

int CheckRegistryIntegrity(SqliteConnection& db, std::string& error) {
    SqliteStatement check(db.Get(), "PRAGMA quick_check");
    if (!check.Valid()) {
        return sqlite3_extended_errcode(db.Get());
    }
    const int rc = check.Step();
    if (rc != SQLITE_ROW) {
        return rc;
    }
    // The check gives one row "ok" or rows that describe problems, so the first row settles the
    // verdict.
    const std::string verdict = check.ColumnText(0);
    if (verdict != "ok") {
        error = "integrity check: " + verdict;
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

int CheckRegistrySchema(SqliteConnection& db, std::string& error) {
    SqliteStatement tables(db.Get(),
                           "SELECT count(*), count(CASE WHEN name IN ('keys', 'vals') THEN 1 END) "
                           "FROM sqlite_master WHERE type = 'table'");
    if (!tables.Valid()) {
        return sqlite3_extended_errcode(db.Get());
    }
    const int rc = tables.Step();
    if (rc != SQLITE_ROW) {
        return rc;
    }
    const std::int64_t all = tables.ColumnInt64(0);
    const std::int64_t ours = tables.ColumnInt64(1);
    if (all == 0) {
        return SQLITE_OK;
    }
    // Both counts must be 2: keys, vals and a third table give all = 3 and ours = 2, a foreign
    // file. The SELECTs are prepared but never stepped, because preparing already fails when a
    // column is missing.
    if (all == 2 && ours == 2 &&
        SqliteStatement(db.Get(), "SELECT id, parent, name, path FROM keys LIMIT 0").Valid() &&
        SqliteStatement(db.Get(), "SELECT key, fold, name, type, data FROM vals LIMIT 0").Valid()) {
        return SQLITE_OK;
    }
    error = "not a registry database";
    return SQLITE_NOTADB;
}

void MoveDamagedRegistryAside(const std::string& databasePath, const RegistryFileIdentity& damaged,
                              RegistryGeneration& generation, const std::string& reason, int lockTimeoutMs) {
    RecoveryLock lock(databasePath, lockTimeoutMs);
    // Every process drops what it read from the damaged file.
    RegistryGeneration::WriteSection section(generation);
    if (!lock.Locked()) {
        RegistryLogWarning(databasePath + " is damaged (" + reason +
                           ") but could not be locked to move it aside");
        return;
    }
    if (!(RegistryFileIdentity::Of(databasePath) == damaged)) {
        return;  // already replaced by another process
    }
    std::string aside = databasePath + ".damaged-" + TimeStamp();
    // Two moves within one second would get the same name, and rename silently replaces an
    // existing target. The second name therefore ends in "-2", the next in "-3".
    for (int n = 2; RegistryFileIdentity::Of(aside).known; ++n) {
        aside = databasePath + ".damaged-" + TimeStamp() + "-" + std::to_string(n);
    }
    if (::rename(databasePath.c_str(), aside.c_str()) != 0) {
        RegistryLogWarning(databasePath + " is damaged (" + reason +
                           ") and could not be moved aside: " + std::strerror(errno));
        return;
    }
    // SQLite finds these files by the database name plus the suffix, so one left behind would be
    // taken for the fresh store's. Where one does not exist the rename fails, which is ignored.
    for (const char* journal : {"-wal", "-shm"}) {
        ::rename((databasePath + journal).c_str(), (aside + journal).c_str());
    }
    RegistryLogWarning(databasePath + " is damaged (" + reason + "); moved aside to " + aside +
                       ", starting from an empty store");
}
