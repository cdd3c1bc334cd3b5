#pragma once
// The registry stand-in: the per-user tree of keys and typed values that the engine keeps its
// settings in, held in one SQLite database per user ($XDG_CONFIG_HOME/Tessivar/registry.sqlite3,
// mode 0600). Promises to its callers: keys form a tree under one root (HKEY_CURRENT_USER); key and
// value names compare without case and keep the spelling first written; a value is a type number
// and raw bytes, returned exactly as written; values may stand at the root itself. Every call is
// one transaction, visible to every other process as soon as it returns (WAL journal, busy
// timeout), unless a RegistryTransaction gathers several calls into one; reads never create
// anything, writes create missing keys. Each process keeps what it read in memory for as long as a
// change counter shared through a file beside the database says that no process has written since
// (so the database must be changed through this class only). Names and data are always bound as
// parameters, so any character is safe in them. A database that cannot be opened or is corrupt is
// logged, moved aside under a new name (nothing is deleted) and replaced by an empty store. A child
// forked from a process that used the store opens a connection of its own on its first call (an
// inherited one is never used or closed). No call throws or crashes: failures give false or an
// empty result and, when the database itself failed, a diagnostic line (a warning of the category
// "quillomatics.registry", see ZebCategoryLog). Thread: any; calls are serialised by a lock of the
// store.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Value types, numbered as the platform numbers them.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;

struct RegistryValue {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> data;

    bool operator==(const RegistryValue&) const = default;
};

struct RegistryNamedValue {
    std::string name;  // as first written
    RegistryValue value;

    bool operator==(const RegistryNamedValue&) const = default;
};

// Equal tokens mean that nothing was written to the store, by any process, between the two looks.
struct RegistryChangeToken {
    std::uint64_t epoch = 0;       // changes when the store reopens
    std::uint64_t generation = 0;  // the shared change counter

    bool operator==(const RegistryChangeToken&) const = default;
};

// Keys are named by paths relative to the root, their names separated by backslashes ("" or "\"
// is the root; leading and trailing backslashes are ignored). Names are UTF-8.
class RegistryStore {
public:
    // The store of the current user, opened on first use.
    static RegistryStore& CurrentUser();
    // $XDG_CONFIG_HOME/Tessivar/registry.sqlite3 ($HOME/.config when XDG_CONFIG_HOME is unset).
    static std::string CurrentUserPath();

    // A store in the given database file (created when missing). Nothing is opened until the first call.
    explicit RegistryStore(std::string databasePath);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    bool KeyExists(std::string_view key);
    // Creates the key and every missing key above it.
    bool CreateKey(std::string_view key);

    // The value, or nothing when its key or the value is missing.
    std::optional<RegistryValue> QueryValue(std::string_view key, std::string_view name);
    // The same into `out` (reusing its room); false, leaving it as it was, when the value is missing.
    bool ReadValue(std::string_view key, std::string_view name, RegistryValue& out);
    // Writes the value (replacing its type and data, keeping its first spelling), creating missing keys.
    bool SetValue(std::string_view key, std::string_view name, std::uint32_t type,
                  std::span<const std::uint8_t> data);
    // False when the key or the value is missing.
    bool DeleteValue(std::string_view key, std::string_view name);

    // Deletes a key that has no sub-keys (its values go with it). False for the root, for a missing
    // key and for a key with sub-keys.
    bool DeleteKey(std::string_view key);
    // Deletes a key with everything below it in one transaction. False for the root and a missing key.
    bool DeleteTree(std::string_view key);

    // The sub-key names of a key in the order of their folded names; nothing when the key is missing.
    std::optional<std::vector<std::string>> SubKeyNames(std::string_view key);
    // The index-th sub-key name (0 first); nothing past the last one or when the key is missing.
    std::optional<std::string> EnumSubKey(std::string_view key, std::size_t index);
    // The values of a key in the order of their folded names; nothing when the key is missing.
    std::optional<std::vector<RegistryNamedValue>> Values(std::string_view key);

    // Replaces everything below the key (its values and sub-keys; the key itself is created when
    // missing) with the root content of a hive file, a database of this same schema, in one
    // transaction. False, changing nothing, when the hive cannot be read.
    bool RestoreTree(std::string_view key, const std::string& hivePath);

    // The store's present change token, or nothing while a write is in progress or changes of other
    // processes cannot be seen in time (then nothing read may be kept). Callers may keep what they
    // read between two equal tokens for as long as the token stays equal.
    std::optional<RegistryChangeToken> ChangeToken();

    // The database file (":memory:" once the store had to fall back to memory).
    std::string DatabasePath() const;

private:
    friend class RegistryTransaction;

    // DeleteKey (withSubKeys false: a key with sub-keys is refused) and DeleteTree in one transaction.
    bool RemoveKey(const char* operation, std::string_view key, bool withSubKeys);

    class Impl;
    std::unique_ptr<Impl> m_impl;
};
