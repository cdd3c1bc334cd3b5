#include "platform/registry/RegistryStoreImpl.h"

#include <sqlite3.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

constexpr const char* kMemoryPath = ":memory:";
// A store that could not be opened for a passing reason is tried again after this pause.
constexpr auto kReopenPause = std::chrono::seconds(1);
// How long an open store trusts, without any write, that its files still stand at its path.
constexpr std::int64_t kFileRecheckMs = 100;

// A monotonic clock in milliseconds that is cheap enough to read on every call (a few ms coarse).
std::int64_t CoarseNowMs() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

const RegistryReadCache::Key* RegistryStore::Impl::KeyEntry(RegistryStatements& s, const std::string& folded,
                                                            int& rc) {
    const std::uint64_t before = m_generation->Load();
    if (const RegistryReadCache::Key* kept = m_cache.Find(folded, before)) {
        rc = SQLITE_OK;
        return kept;
    }
    RegistryReadCache::Key& read = m_cache.StartRead();
    {
        SqliteTransaction snapshot(m_db, false);
        const std::int64_t id = s.FindKey(folded, rc);
        if (!SqliteSucceeded(rc)) {
            return nullptr;
        }
        if (id != 0) {
            read.exists = true;
            SqliteStatementReset reset(s.values);
            s.values.BindInt64(1, id);
            while ((rc = s.values.Step()) == SQLITE_ROW) {
                read.Add(s.values.ColumnText(0),
                         RegistryNamedValue{
                             s.values.ColumnText(1),
                             {static_cast<std::uint32_t>(s.values.ColumnInt64(2)), s.values.ColumnBlob(3)}});
            }
            if (rc != SQLITE_DONE) {
                return nullptr;
            }
        }
        rc = SQLITE_OK;
    }
    // Kept only when no write overlapped the read.
    return m_cache.FinishRead(folded, before, m_generation->Load());
}

std::optional<RegistryChangeToken> RegistryStore::Impl::ChangeToken() noexcept {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    try {
        if (m_db.Valid() && !EnsureOpen(false)) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!m_cache.Enabled() || !m_generation || !m_db.Valid()) {
        return std::nullopt;
    }
    const std::uint64_t generation = m_generation->Load();
    if (!RegistryGeneration::IsStable(generation)) {
        return std::nullopt;
    }
    return RegistryChangeToken{m_epoch, generation};
}

std::string RegistryStore::Impl::DatabasePath() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_memory ? kMemoryPath : m_path;
}

bool RegistryStore::Impl::Failed(const char* what, int rc, int attempt) {
    if (m_scopeTransaction) {
        // Nothing is run again inside a transaction of several calls: damage ends the transaction,
        // and the database is moved aside once it has been rolled back.
        RegistryLogWarning(std::string(what) + " failed in " + m_path + ": " + sqlite3_errstr(rc));
        if (IsRegistryDamage(rc)) {
            m_scopeFailed = true;
            m_scopeDamage = std::string(what) + ": " + sqlite3_errstr(rc);
        }
        return false;
    }
    if (IsRegistryDamage(rc) && attempt == 0) {
        MoveAside(std::string(what) + ": " + sqlite3_errstr(rc));
        return true;
    }
    RegistryLogWarning(std::string(what) + " failed in " + m_path + ": " + sqlite3_errstr(rc));
    return false;
}

bool RegistryStore::Impl::FilesInPlace() {
    if (m_generation->StillBeside(m_path) && RegistryFileIdentity::Of(m_path) == m_identity) {
        return true;
    }
    m_forceReopen = true;
    return false;
}

bool RegistryStore::Impl::EnsureOpen(bool writes) {
    if (m_db.Valid() && !m_memory && m_openForks != RegistryGeneration::ForkCount()) {
        // A connection inherited across fork() must not be used (its locks belong to the parent,
        // which may checkpoint and remove the journal under it) nor closed: open one afresh.
        if (m_scopeSection) {
            // A transaction open across fork() belongs to the parent, and so do its lock and its
            // journal: both are left alone here, and the child's share of the scope fails.
            (void)m_scopeTransaction.release();
            (void)m_scopeSection.release();
            m_scopeFailed = true;
        }
        m_statements.reset();
        m_journal.Detach();
        m_db.Abandon();
        ++m_epoch;
        m_cache.Clear();
    }
    if (m_scopeTransaction) {
        return true;  // the files are looked at when the transaction begins, not in its middle
    }
    if (m_db.Valid()) {
        // Another process may have moved a damaged database aside and started a fresh one: a
        // write must land in the file that now stands at the path, and so must a read once
        // anyone has written since the last look.
        if (m_memory) {
            return true;
        }
        // Files moved away from under the store leave it with a counter nobody else raises any
        // more, so the files are also looked at again after a while without any write.
        const std::uint64_t generation = m_generation->Load();
        const std::int64_t now = CoarseNowMs();
        if (!writes && generation == m_identityCheckedAt && now < m_identityCheckDue) {
            return true;
        }
        const bool counterInPlace = m_generation->StillBeside(m_path);
        if (counterInPlace && RegistryFileIdentity::Of(m_path) == m_identity && !m_forceReopen) {
            m_identityCheckedAt = generation;
            m_identityCheckDue = now + kFileRecheckMs;
            return true;
        }
        m_forceReopen = false;
        Close();
        m_cache.Clear();
        if (!counterInPlace) {
            m_generation.reset();  // opened again beside the database that stands there now
        }
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextAttempt) {
        return false;
    }
    std::string error;
    RegistryOpenResult result = Open(m_path, error);
    // Processes that start together race to create and convert a new database; the steps of
    // opening that SQLite does not retry by itself are retried here, within the busy timeout.
    const auto deadline = now + std::chrono::milliseconds(kBusyTimeoutMs);
    while (result == RegistryOpenResult::Busy && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        result = Open(m_path, error);
    }
    if (result == RegistryOpenResult::Opened) {
        return true;
    }
    if (result == RegistryOpenResult::Damaged) {
        MoveAside(error);
        if (Open(m_path, error) == RegistryOpenResult::Opened) {
            return true;
        }
    }
    if (result == RegistryOpenResult::Damaged || result == RegistryOpenResult::Unusable) {
        RegistryLogWarning("cannot use " + m_path + " (" + error +
                           "); keeping this process's settings in memory");
        m_memory = true;
        m_generation = RegistryGeneration::OpenLocal();
        m_cache.SetEnabled(true);
        m_cache.Clear();
        return Open(kMemoryPath, error) == RegistryOpenResult::Opened;
    }
    RegistryLogWarning("cannot open " + m_path + " (" + error + "); will try again");
    m_nextAttempt = now + kReopenPause;
    return false;
}

RegistryOpenResult RegistryStore::Impl::Open(const std::string& path, std::string& error) {
    Close();
    const bool memory = path == kMemoryPath;
    if (!memory) {
        if (!MakePrivateRegistryFolders(RegistryFolderOf(path))) {
            error = "cannot create its folder: " + std::string(std::strerror(errno));
            return RegistryOpenResult::Unusable;
        }
        if (!m_generation) {
            std::string reason;
            m_generation = RegistryGeneration::OpenShared(path, kBusyTimeoutMs, reason);
            m_cache.SetEnabled(m_generation != nullptr);
            if (!m_generation) {
                // Without the shared counter this process cannot see others' writes in time,
                // so it reads everything from the database.
                RegistryLogWarning("no shared change counter (" + reason + "); reading without a cache");
                m_generation = RegistryGeneration::OpenLocal();
            }
        }
        m_identity = RegistryFileIdentity::Of(path);
        if (const int failure = MakePrivateRegistryFile(path); failure != 0) {
            error = std::strerror(failure);
            return failure == EISDIR || failure == EACCES || failure == ELOOP ? RegistryOpenResult::Damaged
                                                                              : RegistryOpenResult::Unusable;
        }
        m_identity = RegistryFileIdentity::Of(path);
    }
    int rc = SQLITE_OK;
    m_db = SqliteConnection::Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, &rc,
                                  &error);
    if (!m_db.Valid()) {
        return ClassifyRegistryOpenFailure(rc);
    }
    sqlite3_busy_timeout(m_db.Get(), kBusyTimeoutMs);
    // Look before changing anything, so that a file that is not ours is moved aside untouched.
    rc = memory ? SQLITE_OK : CheckRegistryIntegrity(m_db, error);
    if (rc == SQLITE_OK) {
        rc = CheckRegistrySchema(m_db, error);
    }
    if (rc == SQLITE_OK && !memory) {
        rc = m_db.Execute("PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) {
            rc = m_journal.Attach(m_db, kBusyTimeoutMs);
        }
    }
    if (rc == SQLITE_OK) {
        rc = m_db.Execute("PRAGMA synchronous=NORMAL");
    }
    if (rc == SQLITE_OK) {
        rc = CreateRegistrySchema(m_db);
    }
    if (rc != SQLITE_OK) {
        if (error.empty()) {
            error = m_db.ErrorText();
        }
        Close();
        return ClassifyRegistryOpenFailure(rc);
    }
    m_statements = std::make_unique<RegistryStatements>(m_db.Get());
    if (!m_statements->Valid()) {
        error = "not a registry database: " + m_db.ErrorText();
        Close();
        return RegistryOpenResult::Damaged;
    }
    m_identityCheckedAt = m_generation->Load();
    m_identityCheckDue = CoarseNowMs() + kFileRecheckMs;
    m_openForks = RegistryGeneration::ForkCount();
    return RegistryOpenResult::Opened;
}

void RegistryStore::Impl::Close() {
    m_statements.reset();
    m_journal.Detach();
    m_db.Close();
    ++m_epoch;
}

void RegistryStore::Impl::MoveAside(const std::string& reason) {
    const RegistryFileIdentity damaged = m_identity;
    Close();
    if (m_memory) {
        return;
    }
    m_cache.Clear();
    MoveDamagedRegistryAside(m_path, damaged, *m_generation, reason, kBusyTimeoutMs);
}

void RegistryStore::Impl::BeginScope() noexcept {
    m_mutex.lock();
    ++m_scopeDepth;
}

bool RegistryStore::Impl::StartScopedWrite(const char* what) {
    int moved = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!EnsureOpen(true)) {
            return false;
        }
        m_scopeSection = std::make_unique<RegistryGeneration::WriteSection>(*m_generation);
        if (!m_scopeSection->Locked()) {
            m_scopeSection.reset();
            RegistryLogWarning(std::string(what) + " failed in " + m_path +
                               ": another process holds its lock");
            return false;
        }
        // As in a single write: the files may have been moved away while this process waited.
        if (!m_memory && moved < 2 && !FilesInPlace()) {
            ++moved;
            --attempt;
            m_scopeSection.reset();
            m_identityCheckedAt = kNoTag;
            continue;
        }
        auto transaction = std::make_unique<SqliteTransaction>(m_db);
        const int rc = transaction->BeginResult();
        if (rc == SQLITE_OK) {
            m_scopeTransaction = std::move(transaction);
            if (m_cache.Tag() == m_scopeSection->Before()) {
                m_cache.SetTag(m_scopeSection->Before() + 1);
            } else {
                m_cache.Clear();
            }
            return true;
        }
        transaction.reset();
        m_scopeSection.reset();
        m_cache.Clear();
        if (!Failed(what, rc, attempt)) {
            return false;
        }
    }
    return false;
}

bool RegistryStore::Impl::EndScope(bool commit) noexcept {
    if (m_scopeDepth > 1) {
        --m_scopeDepth;
        m_scopeFailed = m_scopeFailed || !commit;
        const bool ok = commit && !m_scopeFailed;
        m_mutex.unlock();
        return ok;
    }
    bool ok = commit && !m_scopeFailed;
    try {
        if (m_scopeTransaction) {
            if (ok) {
                const int rc = m_scopeTransaction->Commit();
                if (rc != SQLITE_OK) {
                    Failed("Commit", rc, 1);
                    ok = false;
                }
            }
            m_scopeTransaction.reset();  // rolls back what was not committed
            if (ok && m_cache.Tag() == m_scopeSection->Before() + 1) {
                m_cache.SetTag(m_scopeSection->Before() + 2);
            } else {
                m_cache.Clear();
            }
        }
        m_scopeSection.reset();
        if (ok) {
            m_journal.Trim();
        }
        if (!m_scopeDamage.empty()) {
            const std::string reason = std::move(m_scopeDamage);
            m_scopeDamage.clear();
            MoveAside(reason);
        }
    } catch (const std::exception& e) {
        m_scopeTransaction.reset();
        m_scopeSection.reset();
        m_scopeDamage.clear();
        m_cache.Clear();
        ok = false;
        RegistryLogWarning(std::string("ending a transaction failed: ") + e.what());
    }
    m_scopeDepth = 0;
    m_scopeFailed = false;
    m_mutex.unlock();
    return ok;
}
