#pragma once
// The state behind one RegistryStore: its connection, opened on first use and again whenever its
// files were moved or replaced, after a fork or after a passing failure; the fallback to memory;
// the shared change counter; and what the process keeps of what it read. Every call runs under the
// store's lock through RunRead or RunWrite, which retry once on a fresh store when the database
// turns out to be damaged. Private to the store's own files.
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/registry/RegistryFiles.h"
#include "platform/registry/RegistryGeneration.h"
#include "platform/registry/RegistryJournal.h"
#include "platform/registry/RegistryLog.h"
#include "platform/registry/RegistryReadCache.h"
#include "platform/registry/RegistryRecovery.h"
#include "platform/registry/RegistryStatements.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/SqliteConnection.h"

class RegistryStore::Impl {
public:
    // How long a call waits for another process's transaction before it fails.
    static constexpr int kBusyTimeoutMs = 10000;

    explicit Impl(std::string path) : m_path(std::move(path)) {}

    // Runs one read under the lock on an open database. `op` returns an SQLite result code; damage
    // detected by it moves the database aside and runs the read once more on the fresh store.
    // Exceptions (allocation failure) end as a failed call.
    template <typename Op>
    bool RunRead(const char* what, Op&& op) noexcept {
        try {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (!EnsureOpen(false)) {
                    return false;
                }
                const int rc = op(*m_statements);
                if (SqliteSucceeded(rc)) {
                    return true;
                }
                if (!Failed(what, rc, attempt)) {
                    return false;
                }
            }
        } catch (const std::exception& e) {
            RegistryLogWarning(std::string(what) + " failed: " + e.what());
        }
        return false;
    }

    // Runs one write the same way, inside a write section of the shared change counter. After a
    // successful write `patch` brings this process's cache up to date when the cache was current
    // before the write; otherwise the cache is dropped.
    template <typename Op, typename Patch>
    bool RunWrite(const char* what, Op&& op, Patch&& patch) noexcept {
        try {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (m_scopeDepth > 0) {
                return RunScopedWrite(what, op, patch);
            }
            int moved = 0;
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (!EnsureOpen(true)) {
                    return false;
                }
                int rc;
                {
                    RegistryGeneration::WriteSection section(*m_generation);
                    if (!section.Locked()) {
                        RegistryLogWarning(std::string(what) + " failed in " + m_path +
                                           ": another process holds its lock");
                        return false;
                    }
                    // The files may have been moved away while this process waited for the lock
                    // (another process moving a damaged database aside): write where they stand now.
                    if (!m_memory && moved < 2 && !FilesInPlace()) {
                        ++moved;
                        --attempt;
                        m_identityCheckedAt = kNoTag;
                        continue;
                    }
                    rc = op(*m_statements);
                    if (SqliteSucceeded(rc) && m_cache.Tag() == section.Before()) {
                        patch();
                        m_cache.SetTag(section.Before() + 2);
                    } else {
                        m_cache.Clear();
                    }
                }
                if (SqliteSucceeded(rc)) {
                    m_journal.Trim();
                    return true;
                }
                if (!Failed(what, rc, attempt)) {
                    return false;
                }
            }
        } catch (const std::exception& e) {
            m_cache.Clear();
            m_scopeFailed = m_scopeDepth > 0;
            RegistryLogWarning(std::string(what) + " failed: " + e.what());
        }
        return false;
    }

    // A transaction of several calls (RegistryTransaction): BeginScope() takes the store's lock for
    // the thread until the matching EndScope(), which gives whether everything written in the scope
    // is stored (for an inner scope: whether everything so far succeeded).
    void BeginScope() noexcept;
    bool EndScope(bool commit) noexcept;

    // The entry of a key: from the cache while nothing was written since it was read, else read from
    // the database (and kept when no write overlapped the read). Null when the read failed (rc
    // says why). The entry stays valid until the next call of the store.
    const RegistryReadCache::Key* KeyEntry(RegistryStatements& s, const std::string& folded, int& rc);

    RegistryReadCache& Cache() noexcept { return m_cache; }
    SqliteConnection& Connection() noexcept { return m_db; }

    std::optional<RegistryChangeToken> ChangeToken() noexcept;
    std::string DatabasePath();

private:
    static constexpr std::uint64_t kNoTag = UINT64_MAX;

    // One write inside a transaction of several calls: the first one takes the counter's write
    // section and begins the SQLite transaction, which both last until the outermost scope ends.
    // While the cache was current when the section began, it stays current under the section's odd
    // counter value, which only this process can hold, and every write patches it. A failed write
    // fails the whole transaction.
    template <typename Op, typename Patch>
    bool RunScopedWrite(const char* what, Op& op, Patch& patch) {
        if (m_scopeFailed) {
            return false;
        }
        if (!m_scopeTransaction && !StartScopedWrite(what)) {
            m_scopeFailed = true;
            return false;
        }
        const int rc = op(*m_statements);
        if (!SqliteSucceeded(rc)) {
            m_cache.Clear();
            Failed(what, rc, 1);
            m_scopeFailed = true;
            return false;
        }
        if (m_cache.Tag() == m_scopeSection->Before() + 1) {
            patch();
        } else {
            m_cache.Clear();
        }
        return true;
    }
    bool StartScopedWrite(const char* what);

    // Reports a failed operation; true when it should run once more (the damaged database was
    // moved aside).
    bool Failed(const char* what, int rc, int attempt);
    // Whether the database and its counter still stand at the path; when not, the next
    // EnsureOpen() opens them again.
    bool FilesInPlace();
    bool EnsureOpen(bool writes);
    RegistryOpenResult Open(const std::string& path, std::string& error);
    void Close();
    // Moves the database file (with its journal files) aside, unless another process already did.
    void MoveAside(const std::string& reason);

    // Recursive: a transaction of several calls holds it from its start to its end, and the calls
    // made inside it lock it again.
    std::recursive_mutex m_mutex;
    std::string m_path;
    bool m_memory = false;
    RegistryFileIdentity m_identity;
    std::chrono::steady_clock::time_point m_nextAttempt{};
    std::unique_ptr<RegistryGeneration> m_generation;
    std::uint64_t m_epoch = 0;
    std::uint64_t m_identityCheckedAt = kNoTag;
    std::uint64_t m_openForks = 0;  // RegistryGeneration::ForkCount() when m_db was opened
    bool m_forceReopen = false;
    std::int64_t m_identityCheckDue = 0;  // CoarseNowMs() when the files are to be looked at again
    RegistryReadCache m_cache;
    RegistryJournal m_journal;
    // The transaction of several calls: how deep its scopes nest, whether anything in it failed, the
    // damage found in it (the database is moved aside once it has been rolled back), and from its
    // first write on, the counter's write section and the SQLite transaction.
    int m_scopeDepth = 0;
    bool m_scopeFailed = false;
    std::string m_scopeDamage;
    std::unique_ptr<RegistryGeneration::WriteSection> m_scopeSection;
    // Declared after the connection, so the statements are finalized before it closes.
    SqliteConnection m_db;
    std::unique_ptr<RegistryStatements> m_statements;
    // Ends before the statements are finalized and the connection closes.
    std::unique_ptr<SqliteTransaction> m_scopeTransaction;
};
