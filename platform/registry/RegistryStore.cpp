#include "platform/registry/RegistryStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/ZebUniqueFd.h"
#include "platform/registry/RegistryGeneration.h"
#include "platform/registry/RegistryNames.h"
#include "platform/registry/SqliteConnection.h"
#include "platform/registry/SqliteStatement.h"

namespace {

constexpr int kSchemaVersion = 1;
// How long a call waits for another process's transaction before it fails.
constexpr int kBusyTimeoutMs = 10000;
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
constexpr std::int64_t kRootKeyId = 1;
constexpr const char* kMemoryPath = ":memory:";
// What one process keeps of what it read: keys up to this size, all together up to the second.
constexpr std::size_t kMaxCachedKeyBytes = 1 << 20;
constexpr std::size_t kMaxCacheBytes = 16 << 20;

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

std::atomic<RegistryStore::DiagnosticSink> g_sink{nullptr};

void Diagnose(const std::string& line) {
    if (RegistryStore::DiagnosticSink sink = g_sink.load()) {
        sink(line);
    } else {
        std::fprintf(stderr, "Quillomatics registry: %s\n", line.c_str());
    }
}

bool IsOk(int rc) { return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW; }

// Results that mean the file is not a usable database of ours, rather than a passing failure.
bool IsDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Creates the folder and the folders above it that are missing, each private to the user.
bool MakeFolders(const std::string& folder) {
    if (folder.empty()) {
        return true;
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) {
        return false;
    }
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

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
    explicit RecoveryLock(const std::string& databasePath)
        : m_fd(::open((databasePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (m_fd.Get() < 0) {
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        while (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_locked = true;
    }
    ~RecoveryLock() {
        if (m_locked) {
            ::flock(m_fd.Get(), LOCK_UN);
        }
    }
    bool Locked() const noexcept { return m_locked; }

private:
    ZebUniqueFd m_fd;
    bool m_locked = false;
};

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    static FileIdentity Of(const std::string& path) {
        FileIdentity identity;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) {
            identity.device = st.st_dev;
            identity.inode = st.st_ino;
            identity.known = true;
        }
        return identity;
    }
    bool operator==(const FileIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

// The statements of one open database, finalized before it closes.
struct Statements {
    explicit Statements(sqlite3* db)
        : findKey(db, "SELECT id FROM keys WHERE path = ?1", true),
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

    bool Valid() const {
        for (const SqliteStatement* s :
             {&findKey, &insertKey, &queryValue, &upsertValue, &deleteValue, &hasChild, &deleteKeyValues,
              &deleteKeyRow, &deleteBelowValues, &deleteBelowKeys, &deleteAllValues, &deleteAllKeys, &subKeys,
              &values}) {
            if (!s->Valid()) {
                return false;
            }
        }
        return true;
    }

    SqliteStatement findKey;
    SqliteStatement insertKey;
    SqliteStatement queryValue;
    SqliteStatement upsertValue;
    SqliteStatement deleteValue;
    SqliteStatement hasChild;
    SqliteStatement deleteKeyValues;
    SqliteStatement deleteKeyRow;
    SqliteStatement deleteBelowValues;
    SqliteStatement deleteBelowKeys;
    SqliteStatement deleteAllValues;
    SqliteStatement deleteAllKeys;
    SqliteStatement subKeys;
    SqliteStatement values;
};

// A parsed key path: its names and its folded form.
struct KeyPath {
    std::vector<std::string_view> names;
    std::string folded;

    static std::optional<KeyPath> Parse(std::string_view path) {
        KeyPath key;
        if (!SplitRegistryKeyPath(path, key.names)) {
            return std::nullopt;
        }
        key.folded = RegistryFoldedPath(key.names);
        return key;
    }
    bool IsRoot() const { return names.empty(); }
    // The half-open range of folded paths strictly below a key other than the root: every path
    // that begins with the key's path and a backslash, and nothing else (']' follows '\\').
    std::string BelowFirst() const { return folded + '\\'; }
    std::string BelowLimit() const { return folded + ']'; }
    // The names joined with single backslashes.
    std::string Joined() const {
        std::string joined;
        for (std::string_view name : names) {
            if (!joined.empty()) {
                joined.push_back('\\');
            }
            joined.append(name);
        }
        return joined;
    }
};

bool ValueNameFits(std::string_view name) {
    // Each UTF-16 unit takes at least one byte, so short names need no count.
    return name.size() <= kRegistryMaxValueNameUnits || RegistryNameUnits(name) <= kRegistryMaxValueNameUnits;
}

}  // namespace

class RegistryStore::Impl {
public:
    explicit Impl(std::string path) : m_path(std::move(path)) {}

    // The values of one key as this process last read them, by folded name.
    struct CachedKey {
        bool exists = false;
        std::unordered_map<std::string, RegistryNamedValue> values;
        std::size_t bytes = 0;
    };

    // Runs one read under the lock on an open database. `op` returns an SQLite result code; damage
    // detected by it moves the database aside and runs the read once more on the fresh store.
    // Exceptions (allocation failure) end as a failed call.
    template <typename Op>
    bool RunRead(const char* what, Op&& op) noexcept {
        try {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (!EnsureOpen(false)) {
                    return false;
                }
                const int rc = op(*m_statements);
                if (IsOk(rc)) {
                    return true;
                }
                if (!Failed(what, rc, attempt)) {
                    return false;
                }
            }
        } catch (const std::exception& e) {
            Diagnose(std::string(what) + " failed: " + e.what());
        }
        return false;
    }

    // Runs one write the same way, inside a write section of the shared change counter. After a
    // successful write `patch` brings this process's cache up to date when the cache was current
    // before the write; otherwise the cache is dropped.
    template <typename Op, typename Patch>
    bool RunWrite(const char* what, Op&& op, Patch&& patch) noexcept {
        try {
            std::lock_guard<std::mutex> lock(m_mutex);
            int moved = 0;
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (!EnsureOpen(true)) {
                    return false;
                }
                int rc;
                {
                    RegistryGeneration::WriteSection section(*m_generation);
                    if (!section.Locked()) {
                        Diagnose(std::string(what) + " failed in " + m_path +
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
                    if (IsOk(rc) && m_cacheTag == section.Before()) {
                        patch();
                        m_cacheTag = section.Before() + 2;
                    } else {
                        ClearCache();
                    }
                }
                if (IsOk(rc)) {
                    return true;
                }
                if (!Failed(what, rc, attempt)) {
                    return false;
                }
            }
        } catch (const std::exception& e) {
            ClearCache();
            Diagnose(std::string(what) + " failed: " + e.what());
        }
        return false;
    }

    // The entry of a key: from the cache while nothing was written since it was read, else read from
    // the database (and kept when no write overlapped the read). Null when the read failed (rc
    // says why). The entry stays valid until the next call of the store.
    const CachedKey* KeyEntry(Statements& s, const std::string& folded, int& rc) {
        const std::uint64_t before = m_generation->Load();
        if (m_caching && before == m_cacheTag) {
            // The entry of the key folded last, while that key is asked for again.
            if (m_lastEntry != nullptr && &folded == &m_foldedKey) {
                rc = SQLITE_OK;
                return m_lastEntry;
            }
            if (const auto found = m_cache.find(folded); found != m_cache.end()) {
                rc = SQLITE_OK;
                m_lastEntry = &folded == &m_foldedKey ? &found->second : nullptr;
                return &found->second;
            }
        } else {
            ClearCache();
            m_cacheTag = m_caching && RegistryGeneration::IsStable(before) ? before : kNoTag;
        }
        m_scratch = CachedKey{};
        {
            SqliteTransaction snapshot(m_db, false);
            const std::int64_t id = FindKey(s, folded, rc);
            if (!IsOk(rc)) {
                return nullptr;
            }
            if (id != 0) {
                m_scratch.exists = true;
                SqliteStatementReset reset(s.values);
                s.values.BindInt64(1, id);
                while ((rc = s.values.Step()) == SQLITE_ROW) {
                    RegistryNamedValue named{
                        s.values.ColumnText(1),
                        {static_cast<std::uint32_t>(s.values.ColumnInt64(2)), s.values.ColumnBlob(3)}};
                    m_scratch.bytes += named.name.size() + named.value.data.size() + 64;
                    m_scratch.values.emplace(s.values.ColumnText(0), std::move(named));
                }
                if (rc != SQLITE_DONE) {
                    return nullptr;
                }
            }
            rc = SQLITE_OK;
        }
        // Kept only when no write overlapped the read.
        if (m_cacheTag == before && m_generation->Load() == before && m_scratch.bytes <= kMaxCachedKeyBytes) {
            if (m_cacheBytes + m_scratch.bytes > kMaxCacheBytes) {
                ClearCache();
                m_cacheTag = before;
            }
            m_cacheBytes += m_scratch.bytes;
            return &m_cache.insert_or_assign(folded, std::move(m_scratch)).first->second;
        }
        return &m_scratch;
    }

    // After a write of a value: the cached key (when there is one) holds it, and it and the keys
    // above it exist.
    void PatchWrittenValue(const KeyPath& key, const std::string& fold, std::string_view name,
                           std::uint32_t type, std::span<const std::uint8_t> data) {
        PatchKeyCreated(key);
        const auto entry = m_cache.find(key.folded);
        if (entry == m_cache.end()) {
            return;
        }
        auto [slot, inserted] = entry->second.values.try_emplace(fold);
        if (inserted) {
            slot->second.name = std::string(name);
        }
        slot->second.value = RegistryValue{type, std::vector<std::uint8_t>(data.begin(), data.end())};
        entry->second.bytes += data.size() + name.size() + 64;
        m_cacheBytes += data.size() + name.size() + 64;
    }

    void PatchDeletedValue(const KeyPath& key, const std::string& fold) {
        if (const auto entry = m_cache.find(key.folded); entry != m_cache.end()) {
            entry->second.values.erase(fold);
        }
    }

    // The key and the keys above it exist now.
    void PatchKeyCreated(const KeyPath& key) {
        std::string prefix;
        for (std::size_t i = 0; i <= key.names.size(); ++i) {
            if (i > 0) {
                if (i > 1) {
                    prefix.push_back('\\');
                }
                prefix += RegistryFoldName(key.names[i - 1]);
            }
            if (const auto entry = m_cache.find(prefix); entry != m_cache.end()) {
                entry->second.exists = true;
            }
        }
    }

    // The folded form of a key path, null when the path is invalid. Callers read the values of one
    // key one after another, so the last path is remembered (used under the lock only).
    const std::string* FoldKey(std::string_view key) {
        if (!m_lastKeyValid || key != m_lastKey) {
            m_lastKey.assign(key);
            m_lastKeyValid = FoldRegistryKeyPath(key, m_foldedKey);
            m_lastEntry = nullptr;
        }
        return m_lastKeyValid ? &m_foldedKey : nullptr;
    }
    std::string& FoldedNameScratch() { return m_foldedName; }

    void ClearCache() noexcept {
        m_lastEntry = nullptr;
        m_cache.clear();
        m_cacheBytes = 0;
        m_cacheTag = kNoTag;
    }

    SqliteConnection& Connection() { return m_db; }

    // The id of a key, 0 when it is missing; rc receives the result code.
    std::int64_t FindKey(Statements& s, const std::string& folded, int& rc) {
        SqliteStatementReset reset(s.findKey);
        s.findKey.BindText(1, folded);
        rc = s.findKey.Step();
        if (rc == SQLITE_ROW) {
            rc = SQLITE_OK;
            return s.findKey.ColumnInt64(0);
        }
        return 0;
    }

    // The id of the key, created with every missing key above it; 0 on failure (rc says why).
    std::int64_t EnsureKey(Statements& s, const KeyPath& key, int& rc) {
        std::int64_t id = FindKey(s, key.folded, rc);
        if (id != 0 || !IsOk(rc)) {
            return id;
        }
        std::int64_t parent = kRootKeyId;
        std::vector<std::string_view> prefix;
        for (std::string_view name : key.names) {
            prefix.push_back(name);
            const std::string folded = RegistryFoldedPath(prefix);
            id = FindKey(s, folded, rc);
            if (!IsOk(rc)) {
                return 0;
            }
            if (id == 0) {
                SqliteStatementReset reset(s.insertKey);
                s.insertKey.BindInt64(1, parent);
                s.insertKey.BindText(2, name);
                s.insertKey.BindText(3, folded);
                rc = s.insertKey.Step();
                if (rc != SQLITE_DONE) {
                    return 0;
                }
                id = sqlite3_last_insert_rowid(m_db.Get());
            }
            parent = id;
        }
        rc = SQLITE_OK;
        return parent;
    }

    // Deletes every key below the key and every value of those keys; the key's own values stay.
    int ClearBelow(Statements& s, const KeyPath& key) {
        if (key.IsRoot()) {
            for (SqliteStatement* statement : {&s.deleteAllValues, &s.deleteAllKeys}) {
                SqliteStatementReset reset(*statement);
                if (const int rc = statement->Step(); rc != SQLITE_DONE) {
                    return rc;
                }
            }
            return SQLITE_OK;
        }
        for (SqliteStatement* statement : {&s.deleteBelowValues, &s.deleteBelowKeys}) {
            SqliteStatementReset reset(*statement);
            statement->BindText(1, key.BelowFirst());
            statement->BindText(2, key.BelowLimit());
            if (const int rc = statement->Step(); rc != SQLITE_DONE) {
                return rc;
            }
        }
        return SQLITE_OK;
    }

    std::optional<RegistryChangeToken> ChangeToken() noexcept {
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            if (m_db.Valid() && !EnsureOpen(false)) {
                return std::nullopt;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (!m_caching || !m_generation || !m_db.Valid()) {
            return std::nullopt;
        }
        const std::uint64_t generation = m_generation->Load();
        if (!RegistryGeneration::IsStable(generation)) {
            return std::nullopt;
        }
        return RegistryChangeToken{m_epoch, generation};
    }

    std::string DatabasePath() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_memory ? kMemoryPath : m_path;
    }

private:
    static constexpr std::uint64_t kNoTag = UINT64_MAX;

    // Reports a failed operation; true when it should run once more (the damaged database was
    // moved aside).
    bool Failed(const char* what, int rc, int attempt) {
        if (IsDamage(rc) && attempt == 0) {
            MoveAside(std::string(what) + ": " + sqlite3_errstr(rc));
            return true;
        }
        Diagnose(std::string(what) + " failed in " + m_path + ": " + sqlite3_errstr(rc));
        return false;
    }

    // Whether the database and its counter still stand at the path; when not, the next
    // EnsureOpen() opens them again.
    bool FilesInPlace() {
        if (m_generation->StillBeside(m_path) && FileIdentity::Of(m_path) == m_identity) {
            return true;
        }
        m_forceReopen = true;
        return false;
    }

    bool EnsureOpen(bool writes) {
        if (m_db.Valid() && !m_memory && m_openForks != RegistryGeneration::ForkCount()) {
            // A connection inherited across fork() must not be used (its locks belong to the parent,
            // which may checkpoint and remove the journal under it) nor closed: open one afresh.
            m_statements.reset();
            m_db.Abandon();
            ++m_epoch;
            ClearCache();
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
            if (counterInPlace && FileIdentity::Of(m_path) == m_identity && !m_forceReopen) {
                m_identityCheckedAt = generation;
                m_identityCheckDue = now + kFileRecheckMs;
                return true;
            }
            m_forceReopen = false;
            Close();
            ClearCache();
            if (!counterInPlace) {
                m_generation.reset();  // opened again beside the database that stands there now
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now < m_nextAttempt) {
            return false;
        }
        std::string error;
        OpenResult result = Open(m_path, error);
        // Processes that start together race to create and convert a new database; the steps of
        // opening that SQLite does not retry by itself are retried here, within the busy timeout.
        const auto deadline = now + std::chrono::milliseconds(kBusyTimeoutMs);
        while (result == OpenResult::Busy && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            result = Open(m_path, error);
        }
        if (result == OpenResult::Opened) {
            return true;
        }
        if (result == OpenResult::Damaged) {
            MoveAside(error);
            if (Open(m_path, error) == OpenResult::Opened) {
                return true;
            }
        }
        if (result == OpenResult::Damaged || result == OpenResult::Unusable) {
            Diagnose("cannot use " + m_path + " (" + error + "); keeping this process's settings in memory");
            m_memory = true;
            m_generation = RegistryGeneration::OpenLocal();
            m_caching = true;
            ClearCache();
            return Open(kMemoryPath, error) == OpenResult::Opened;
        }
        Diagnose("cannot open " + m_path + " (" + error + "); will try again");
        m_nextAttempt = now + kReopenPause;
        return false;
    }

    enum class OpenResult { Opened, Damaged, Unusable, Busy, Passing };

    OpenResult Open(const std::string& path, std::string& error) {
        Close();
        const bool memory = path == kMemoryPath;
        if (!memory) {
            if (!MakeFolders(FolderOf(path))) {
                error = "cannot create its folder: " + std::string(std::strerror(errno));
                return OpenResult::Unusable;
            }
            if (!m_generation) {
                std::string reason;
                m_generation = RegistryGeneration::OpenShared(path, kBusyTimeoutMs, reason);
                m_caching = m_generation != nullptr;
                if (!m_generation) {
                    // Without the shared counter this process cannot see others' writes in time,
                    // so it reads everything from the database.
                    Diagnose("no shared change counter (" + reason + "); reading without a cache");
                    m_generation = RegistryGeneration::OpenLocal();
                }
            }
            m_identity = FileIdentity::Of(path);
            // Created private before SQLite sees it; the journal files take the same mode.
            ZebUniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
            if (fd.Get() < 0) {
                const int saved = errno;
                error = std::strerror(saved);
                return saved == EISDIR || saved == EACCES || saved == ELOOP ? OpenResult::Damaged
                                                                            : OpenResult::Unusable;
            }
            struct stat st;
            if (::fstat(fd.Get(), &st) == 0 && (st.st_mode & 077) != 0) {
                ::fchmod(fd.Get(), 0600);
            }
            m_identity = FileIdentity::Of(path);
        }
        int rc = SQLITE_OK;
        m_db = SqliteConnection::Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                      &rc, &error);
        if (!m_db.Valid()) {
            return Classify(rc);
        }
        sqlite3_busy_timeout(m_db.Get(), kBusyTimeoutMs);
        // Look before changing anything, so that a file that is not ours is moved aside untouched.
        rc = memory ? SQLITE_OK : QuickCheck(error);
        if (rc == SQLITE_OK) {
            rc = CheckSchema(error);
        }
        if (rc == SQLITE_OK && !memory) {
            rc = m_db.Execute("PRAGMA journal_mode=WAL");
        }
        if (rc == SQLITE_OK) {
            rc = m_db.Execute("PRAGMA synchronous=NORMAL");
        }
        if (rc == SQLITE_OK) {
            rc = CreateSchema();
        }
        if (rc != SQLITE_OK) {
            if (error.empty()) {
                error = m_db.ErrorText();
            }
            Close();
            return Classify(rc);
        }
        m_statements = std::make_unique<Statements>(m_db.Get());
        if (!m_statements->Valid()) {
            error = "not a registry database: " + m_db.ErrorText();
            Close();
            return OpenResult::Damaged;
        }
        m_identityCheckedAt = m_generation->Load();
        m_identityCheckDue = CoarseNowMs() + kFileRecheckMs;
        m_openForks = RegistryGeneration::ForkCount();
        return OpenResult::Opened;
    }

    static OpenResult Classify(int rc) {
        const int primary = rc & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            return OpenResult::Busy;
        }
        if (IsDamage(rc) || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
            primary == SQLITE_PERM || primary == SQLITE_ERROR) {
            return OpenResult::Damaged;
        }
        return OpenResult::Passing;
    }

    int CreateSchema() {
        SqliteTransaction transaction(m_db);
        if (transaction.BeginResult() != SQLITE_OK) {
            return transaction.BeginResult();
        }
        SqliteStatement version(m_db.Get(), "PRAGMA user_version");
        if (!version.Valid()) {
            return sqlite3_extended_errcode(m_db.Get());
        }
        int rc = version.Step();
        const std::int64_t stored = rc == SQLITE_ROW ? version.ColumnInt64(0) : 0;
        version.Reset();
        if (rc != SQLITE_ROW) {
            return rc;
        }
        rc = m_db.Execute(kSchema);
        if (rc == SQLITE_OK && stored == 0) {
            rc = m_db.Execute("PRAGMA user_version=" + std::to_string(kSchemaVersion));
        }
        return rc == SQLITE_OK ? transaction.Commit() : rc;
    }

    // An empty database, or one that holds our two tables with their columns and nothing else.
    int CheckSchema(std::string& error) {
        SqliteStatement tables(m_db.Get(),
                               "SELECT count(*), count(CASE WHEN name IN ('keys', 'vals') THEN 1 END) "
                               "FROM sqlite_master WHERE type = 'table'");
        if (!tables.Valid()) {
            return sqlite3_extended_errcode(m_db.Get());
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
        if (all == 2 && ours == 2 &&
            SqliteStatement(m_db.Get(), "SELECT id, parent, name, path FROM keys LIMIT 0").Valid() &&
            SqliteStatement(m_db.Get(), "SELECT key, fold, name, type, data FROM vals LIMIT 0").Valid()) {
            return SQLITE_OK;
        }
        error = "not a registry database";
        return SQLITE_NOTADB;
    }

    int QuickCheck(std::string& error) {
        SqliteStatement check(m_db.Get(), "PRAGMA quick_check");
        if (!check.Valid()) {
            return sqlite3_extended_errcode(m_db.Get());
        }
        const int rc = check.Step();
        if (rc != SQLITE_ROW) {
            return rc;
        }
        const std::string verdict = check.ColumnText(0);
        if (verdict != "ok") {
            error = "integrity check: " + verdict;
            return SQLITE_CORRUPT;
        }
        return SQLITE_OK;
    }

    void Close() {
        m_statements.reset();
        m_db.Close();
        ++m_epoch;
    }

    // Moves the database file (with its journal files) aside, unless another process already did.
    void MoveAside(const std::string& reason) {
        const FileIdentity damaged = m_identity;
        Close();
        if (m_memory) {
            return;
        }
        ClearCache();
        RecoveryLock lock(m_path);
        // Every process drops what it read from the damaged file.
        RegistryGeneration::WriteSection section(*m_generation);
        if (!lock.Locked()) {
            Diagnose(m_path + " is damaged (" + reason + ") but could not be locked to move it aside");
            return;
        }
        if (!(FileIdentity::Of(m_path) == damaged)) {
            return;  // already replaced by another process
        }
        std::string aside = m_path + ".damaged-" + TimeStamp();
        for (int n = 2; FileIdentity::Of(aside).known; ++n) {
            aside = m_path + ".damaged-" + TimeStamp() + "-" + std::to_string(n);
        }
        if (::rename(m_path.c_str(), aside.c_str()) != 0) {
            Diagnose(m_path + " is damaged (" + reason +
                     ") and could not be moved aside: " + std::strerror(errno));
            return;
        }
        for (const char* journal : {"-wal", "-shm"}) {
            ::rename((m_path + journal).c_str(), (aside + journal).c_str());
        }
        Diagnose(m_path + " is damaged (" + reason + "); moved aside to " + aside +
                 ", starting from an empty store");
    }

    std::mutex m_mutex;
    std::string m_path;
    bool m_memory = false;
    FileIdentity m_identity;
    std::chrono::steady_clock::time_point m_nextAttempt{};
    std::unique_ptr<RegistryGeneration> m_generation;
    bool m_caching = false;
    std::uint64_t m_epoch = 0;
    std::uint64_t m_identityCheckedAt = kNoTag;
    std::uint64_t m_openForks = 0;  // RegistryGeneration::ForkCount() when m_db was opened
    bool m_forceReopen = false;
    std::int64_t m_identityCheckDue = 0;  // CoarseNowMs() when the files are to be looked at again
    std::uint64_t m_cacheTag = kNoTag;
    std::unordered_map<std::string, CachedKey> m_cache;
    std::size_t m_cacheBytes = 0;
    CachedKey m_scratch;
    std::string m_foldedKey;
    std::string m_foldedName;
    std::string m_lastKey;
    bool m_lastKeyValid = false;
    // The cache entry of the key in m_foldedKey, once found (nodes of the map stay put until the
    // cache is cleared).
    const CachedKey* m_lastEntry = nullptr;
    // Declared after the connection, so the statements are finalized before it closes.
    SqliteConnection m_db;
    std::unique_ptr<Statements> m_statements;
};

RegistryStore& RegistryStore::CurrentUser() {
    static RegistryStore store(CurrentUserPath());
    return store;
}

std::string RegistryStore::CurrentUserPath() {
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else {
        std::string home;
        if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') {
            home = env;
        } else {
            struct passwd entry;
            struct passwd* found = nullptr;
            char buffer[4096];
            if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
                home = found->pw_dir;
            }
        }
        config = home + "/.config";
    }
    return config + "/Tessivar/registry.sqlite3";
}

RegistryStore::RegistryStore(std::string databasePath)
    : m_impl(std::make_unique<Impl>(std::move(databasePath))) {}

RegistryStore::~RegistryStore() = default;

RegistryStore::DiagnosticSink RegistryStore::SetDiagnosticSink(DiagnosticSink sink) {
    return g_sink.exchange(sink);
}

std::string RegistryStore::DatabasePath() const { return m_impl->DatabasePath(); }

std::optional<RegistryChangeToken> RegistryStore::ChangeToken() { return m_impl->ChangeToken(); }

bool RegistryStore::KeyExists(std::string_view key) {
    const std::optional<KeyPath> path = KeyPath::Parse(key);
    if (!path) {
        return false;
    }
    bool exists = false;
    m_impl->RunRead("KeyExists", [&](Statements& s) {
        int rc = SQLITE_OK;
        const Impl::CachedKey* entry = m_impl->KeyEntry(s, path->folded, rc);
        exists = entry != nullptr && entry->exists;
        return rc;
    });
    return exists;
}

bool RegistryStore::CreateKey(std::string_view key) {
    const std::optional<KeyPath> path = KeyPath::Parse(key);
    if (!path) {
        return false;
    }
    return m_impl->RunWrite(
        "CreateKey",
        [&](Statements& s) {
            SqliteTransaction transaction(m_impl->Connection());
            if (transaction.BeginResult() != SQLITE_OK) {
                return transaction.BeginResult();
            }
            int rc = SQLITE_OK;
            m_impl->EnsureKey(s, *path, rc);
            return IsOk(rc) ? transaction.Commit() : rc;
        },
        [&] { m_impl->PatchKeyCreated(*path); });
}

std::optional<RegistryValue> RegistryStore::QueryValue(std::string_view key, std::string_view name) {
    RegistryValue value;
    if (!ReadValue(key, name, value)) {
        return std::nullopt;
    }
    return value;
}

bool RegistryStore::ReadValue(std::string_view key, std::string_view name, RegistryValue& out) {
    bool found = false;
    m_impl->RunRead("QueryValue", [&](Statements& s) {
        found = false;
        const std::string* folded = m_impl->FoldKey(key);
        if (folded == nullptr || !ValueNameFits(name)) {
            return SQLITE_OK;
        }
        std::string& fold = m_impl->FoldedNameScratch();
        FoldRegistryName(name, fold);
        int rc = SQLITE_OK;
        if (const Impl::CachedKey* entry = m_impl->KeyEntry(s, *folded, rc)) {
            if (const auto value = entry->values.find(fold); value != entry->values.end()) {
                out.type = value->second.value.type;
                out.data.assign(value->second.value.data.begin(), value->second.value.data.end());
                found = true;
            }
        }
        return rc;
    });
    return found;
}

bool RegistryStore::SetValue(std::string_view key, std::string_view name, std::uint32_t type,
                             std::span<const std::uint8_t> data) {
    const std::optional<KeyPath> path = KeyPath::Parse(key);
    if (!path || !ValueNameFits(name)) {
        return false;
    }
    const std::string fold = RegistryFoldName(name);
    return m_impl->RunWrite(
        "SetValue",
        [&](Statements& s) {
            SqliteTransaction transaction(m_impl->Connection());
            if (transaction.BeginResult() != SQLITE_OK) {
                return transaction.BeginResult();
            }
            int rc = SQLITE_OK;
            const std::int64_t id = m_impl->EnsureKey(s, *path, rc);
            if (!IsOk(rc)) {
                return rc;
            }
            SqliteStatementReset reset(s.upsertValue);
            s.upsertValue.BindInt64(1, id);
            s.upsertValue.BindText(2, fold);
            s.upsertValue.BindText(3, name);
            s.upsertValue.BindInt64(4, type);
            s.upsertValue.BindBlob(5, data);
            rc = s.upsertValue.Step();
            return rc == SQLITE_DONE ? transaction.Commit() : rc;
        },
        [&] { m_impl->PatchWrittenValue(*path, fold, name, type, data); });
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name) {
    const std::optional<KeyPath> path = KeyPath::Parse(key);
    if (!path || !ValueNameFits(name)) {
        return false;
    }
    const std::string fold = RegistryFoldName(name);
    bool deleted = false;
    return m_impl->RunWrite(
               "DeleteValue",
               [&](Statements& s) {
                   SqliteStatementReset reset(s.deleteValue);
                   s.deleteValue.BindText(1, path->folded);
                   s.deleteValue.BindText(2, fold);
                   const int rc = s.deleteValue.Step();
                   deleted = rc == SQLITE_DONE && sqlite3_changes(m_impl->Connection().Get()) > 0;
                   return rc;
               },
               [&] { m_impl->PatchDeletedValue(*path, fold); }) &&
           deleted;
}

bool RegistryStore::DeleteKey(std::string_view key) { return RemoveKey("DeleteKey", key, false); }

bool RegistryStore::DeleteTree(std::string_view key) { return RemoveKey("DeleteTree", key, true); }

bool RegistryStore::RemoveKey(const char* operation, std::string_view key, bool withSubKeys) {
    const std::optional<KeyPath> path = KeyPath::Parse(key);
    if (!path || path->IsRoot()) {
        return false;
    }
    bool deleted = false;
    return m_impl->RunWrite(
               operation,
               [&](Statements& s) {
                   deleted = false;
                   SqliteTransaction transaction(m_impl->Connection());
                   if (transaction.BeginResult() != SQLITE_OK) {
                       return transaction.BeginResult();
                   }
                   int rc = SQLITE_OK;
                   const std::int64_t id = m_impl->FindKey(s, path->folded, rc);
                   if (id == 0) {
                       return rc;
                   }
                   if (withSubKeys) {
                       if ((rc = m_impl->ClearBelow(s, *path)) != SQLITE_OK) {
                           return rc;
                       }
                   } else {
                       SqliteStatementReset reset(s.hasChild);
                       s.hasChild.BindInt64(1, id);
                       rc = s.hasChild.Step();
                       if (rc != SQLITE_DONE) {
                           return rc == SQLITE_ROW ? SQLITE_OK : rc;  // has sub-keys: refused
                       }
                   }
                   for (SqliteStatement* statement : {&s.deleteKeyValues, &s.deleteKeyRow}) {
                       SqliteStatementReset reset(*statement);
                       statement->BindInt64(1, id);
                       rc = statement->Step();
                       if (rc != SQLITE_DONE) {
                           return rc;
                       }
                   }
                   rc = transaction.Commit();
                   deleted = rc == SQLITE_OK;
                   return rc;
               },
               [&] { m_impl->ClearCache(); }) &&
           deleted;
}

std::optional<std::vector<std::string>> RegistryStore::SubKeyNames(std::string_view key) {
    const std::optional<KeyPath> path = KeyPath::Parse(key);
    if (!path) {
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> names;
    m_impl->RunRead("SubKeyNames", [&](Statements& s) {
        names.reset();
        SqliteTransaction snapshot(m_impl->Connection(), false);
        int rc = SQLITE_OK;
        const std::int64_t id = m_impl->FindKey(s, path->folded, rc);
        if (id == 0) {
            return rc;
        }
        SqliteStatementReset reset(s.subKeys);
        s.subKeys.BindInt64(1, id);
        std::vector<std::string> found;
        while ((rc = s.subKeys.Step()) == SQLITE_ROW) {
            found.push_back(s.subKeys.ColumnText(0));
        }
        if (rc == SQLITE_DONE) {
            names = std::move(found);
        }
        return rc;
    });
    return names;
}

std::optional<std::string> RegistryStore::EnumSubKey(std::string_view key, std::size_t index) {
    std::optional<std::vector<std::string>> names = SubKeyNames(key);
    if (!names || index >= names->size()) {
        return std::nullopt;
    }
    return std::move((*names)[index]);
}

std::optional<std::vector<RegistryNamedValue>> RegistryStore::Values(std::string_view key) {
    const std::optional<KeyPath> path = KeyPath::Parse(key);
    if (!path) {
        return std::nullopt;
    }
    std::optional<std::vector<RegistryNamedValue>> values;
    m_impl->RunRead("Values", [&](Statements& s) {
        values.reset();
        int rc = SQLITE_OK;
        const Impl::CachedKey* entry = m_impl->KeyEntry(s, path->folded, rc);
        if (entry != nullptr && entry->exists) {
            std::vector<const std::pair<const std::string, RegistryNamedValue>*> ordered;
            for (const auto& item : entry->values) {
                ordered.push_back(&item);
            }
            std::sort(ordered.begin(), ordered.end(),
                      [](const auto* a, const auto* b) { return a->first < b->first; });
            std::vector<RegistryNamedValue> found;
            for (const auto* item : ordered) {
                found.push_back(item->second);
            }
            values = std::move(found);
        }
        return rc;
    });
    return values;
}

namespace {

// The content of a hive file: key paths relative to its root (original spelling) and their values.
struct HiveContent {
    std::vector<std::string> keys;  // parents before children
    std::vector<std::pair<std::string, RegistryNamedValue>> values;
};

bool ReadHive(const std::string& hivePath, HiveContent& content, std::string& error) {
    int rc = SQLITE_OK;
    SqliteConnection hive = SqliteConnection::Open(hivePath, SQLITE_OPEN_READWRITE, &rc, &error);
    if (!hive.Valid()) {
        hive = SqliteConnection::Open(hivePath, SQLITE_OPEN_READONLY, &rc, &error);
        if (!hive.Valid()) {
            return false;
        }
    }
    sqlite3_busy_timeout(hive.Get(), kBusyTimeoutMs);
    SqliteTransaction snapshot(hive, false);
    SqliteStatement keys(hive.Get(), "SELECT id, parent, name FROM keys ORDER BY id");
    SqliteStatement values(hive.Get(), "SELECT key, name, type, data FROM vals");
    if (!keys.Valid() || !values.Valid()) {
        error = hive.ErrorText();
        return false;
    }
    // Rebuild each key's path from its parents; only keys that reach the root count, so a damaged
    // parent chain can neither loop nor smuggle names in.
    std::map<std::int64_t, std::pair<std::int64_t, std::string>> rows;
    while ((rc = keys.Step()) == SQLITE_ROW) {
        rows[keys.ColumnInt64(0)] = {keys.ColumnIsNull(1) ? 0 : keys.ColumnInt64(1), keys.ColumnText(2)};
    }
    if (rc != SQLITE_DONE) {
        error = hive.ErrorText();
        return false;
    }
    std::map<std::int64_t, std::vector<std::int64_t>> children;
    for (const auto& [id, row] : rows) {
        if (id != kRootKeyId) {
            children[row.first].push_back(id);
        }
    }
    std::map<std::int64_t, std::string> paths{{kRootKeyId, std::string()}};
    std::vector<std::int64_t> frontier{kRootKeyId};
    while (!frontier.empty()) {
        std::vector<std::int64_t> next;
        for (std::int64_t parent : frontier) {
            for (std::int64_t id : children[parent]) {
                const std::string& name = rows[id].second;
                std::vector<std::string_view> check;
                if (paths.count(id) != 0 || name.find('\\') != std::string::npos ||
                    !SplitRegistryKeyPath(name, check) || check.size() != 1) {
                    continue;  // not a key name: the key and everything below it are left out
                }
                const std::string& above = paths[parent];
                paths[id] = above.empty() ? name : above + '\\' + name;
                content.keys.push_back(paths[id]);
                next.push_back(id);
            }
        }
        frontier = std::move(next);
    }
    while ((rc = values.Step()) == SQLITE_ROW) {
        const auto where = paths.find(values.ColumnInt64(0));
        if (where == paths.end()) {
            continue;
        }
        content.values.push_back(
            {where->second,
             {values.ColumnText(1),
              {static_cast<std::uint32_t>(values.ColumnInt64(2)), values.ColumnBlob(3)}}});
    }
    if (rc != SQLITE_DONE) {
        error = hive.ErrorText();
        return false;
    }
    return true;
}

}  // namespace

bool RegistryStore::RestoreTree(std::string_view key, const std::string& hivePath) {
    const std::optional<KeyPath> target = KeyPath::Parse(key);
    if (!target) {
        return false;
    }
    HiveContent content;
    try {
        std::string error;
        if (!ReadHive(hivePath, content, error)) {
            Diagnose("cannot read the hive " + hivePath + ": " + error);
            return false;
        }
    } catch (const std::exception& e) {
        Diagnose("cannot read the hive " + hivePath + ": " + e.what());
        return false;
    }
    const std::string base = target->Joined();
    const auto below = [&](const std::string& relative) {
        return relative.empty() ? base : (base.empty() ? relative : base + '\\' + relative);
    };
    return m_impl->RunWrite(
        "RestoreTree",
        [&](Statements& s) {
            SqliteTransaction transaction(m_impl->Connection());
            if (transaction.BeginResult() != SQLITE_OK) {
                return transaction.BeginResult();
            }
            int rc = SQLITE_OK;
            const std::int64_t id = m_impl->EnsureKey(s, *target, rc);
            if (!IsOk(rc)) {
                return rc;
            }
            if ((rc = m_impl->ClearBelow(s, *target)) != SQLITE_OK) {
                return rc;
            }
            {
                SqliteStatementReset reset(s.deleteKeyValues);
                s.deleteKeyValues.BindInt64(1, id);
                if ((rc = s.deleteKeyValues.Step()) != SQLITE_DONE) {
                    return rc;
                }
            }
            for (const std::string& relative : content.keys) {
                const std::string full = below(relative);
                const std::optional<KeyPath> path = KeyPath::Parse(full);
                if (!path) {
                    continue;  // a name too long for a key here
                }
                m_impl->EnsureKey(s, *path, rc);
                if (!IsOk(rc)) {
                    return rc;
                }
            }
            for (const auto& [relative, named] : content.values) {
                const std::optional<KeyPath> path = KeyPath::Parse(below(relative));
                if (!path || !ValueNameFits(named.name)) {
                    continue;
                }
                const std::int64_t keyId = m_impl->EnsureKey(s, *path, rc);
                if (!IsOk(rc)) {
                    return rc;
                }
                SqliteStatementReset reset(s.upsertValue);
                s.upsertValue.BindInt64(1, keyId);
                s.upsertValue.BindText(2, RegistryFoldName(named.name));
                s.upsertValue.BindText(3, named.name);
                s.upsertValue.BindInt64(4, named.value.type);
                s.upsertValue.BindBlob(5, named.value.data);
                if ((rc = s.upsertValue.Step()) != SQLITE_DONE) {
                    return rc;
                }
            }
            return transaction.Commit();
        },
        [&] { m_impl->ClearCache(); });
}
