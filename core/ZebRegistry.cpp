/*
 * Reads, writes and deletes typed values on paths relative to the engine's registry key. Apart
 * from the hot key, reads and the binary and rectangle writes split a path at its last backslash
 * into key and value name and call the current user's RegistryStore directly, while number and
 * text writes go through QZRegistryDword and QZRegistryString records on the full path. The
 * hot-key functions use records on fixed paths of their own. Text reads pass through a per-thread
 * memo that holds only while the store's change token stays the same.
 */
#include "core/ZebRegistry.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/QZRegistryDword.h"
#include "core/QZRegistryString.h"
#include "core/ZebUtf16Bytes.h"

namespace {

// The store key and value name of an engine path: the engine's key with everything up to and
// including the path's last backslash appended, and the text after it.
struct EngineValue {
    std::string key;
    std::string name;

    // The last backslash stays with the key: "Widgets\Clock\size" gives the engine's key plus
    // "Widgets\Clock\", and the name "size". A path without a backslash names a value directly in
    // the engine's key; one that ends in a backslash gives an empty name.
    explicit EngineValue(const QZString& path) {
        const std::string_view text = path.ToStringView();
        const std::size_t last = text.rfind('\\');
        key = kZebRegEngineKey;
        if (last == std::string_view::npos) {
            name = std::string(text);
        } else {
            key.append(text.substr(0, last + 1));
            name = std::string(text.substr(last + 1));
        }
    }
    std::optional<RegistryValue> Query() const { return RegistryStore::CurrentUser().QueryValue(key, name); }
    bool Write(std::uint32_t type, std::span<const std::uint8_t> data) const {
        return RegistryStore::CurrentUser().SetValue(key, name, type, data);
    }
};

// The low byte goes first whatever the machine's byte order, so -2 becomes FE FF FF FF. GetInt32
// reverses this, and the two must change together.
void PutInt32(std::uint8_t* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

std::int32_t GetInt32(const std::uint8_t* in) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

// The store key of an engine path into `key` (reused); returns the value name, a view into the path.
std::string_view EngineKeyOf(const QZString& path, std::string& key) {
    const std::string_view text = path.ToStringView();
    const std::size_t last = text.rfind('\\');
    key.assign(kZebRegEngineKey);
    if (last == std::string_view::npos) {
        return text;
    }
    key.append(text.substr(0, last + 1));
    return text.substr(last + 1);
}

// The stored text of an engine path: any type reads, as UTF-16 up to its terminator. Nothing when
// the value is missing or its units are not UTF-16 (stored by another writer, or a value that is no
// text).
std::optional<QZString> ReadStoredText(const QZString& path) {
    thread_local std::string key;
    thread_local RegistryValue stored;
    thread_local std::vector<char> utf8;
    const std::string_view name = EngineKeyOf(path, key);
    if (!RegistryStore::CurrentUser().ReadValue(key, name, stored)) {
        return std::nullopt;
    }
    // The division drops an odd last byte: 7 bytes hold at most 3 units.
    const std::size_t units = ZebUtf16UnitsBeforeNul(stored.data.data(), stored.data.size() / 2);
    // One UTF-16 unit needs at most 3 bytes of UTF-8, and a surrogate pair 4 for its two units, so
    // this room suffices. The buffer never shrinks and may hold bytes of earlier reads, so the
    // text must end at `end`, not at the buffer's size.
    if (utf8.size() < units * 3) {
        utf8.resize(units * 3);
    }
    const char* end = ZebUtf16BytesToUtf8(stored.data.data(), units, false, utf8.data());
    if (end == nullptr) {
        return std::nullopt;
    }
    try {
        return QZString(std::string_view(utf8.data(), static_cast<std::size_t>(end - utf8.data())));
    } catch (const QZString::InvalidEncoding&) {
        return std::nullopt;
    }
}

}  // namespace

QZString ZebRegEnginePath(const QZString& path) { return QZString(kZebRegEngineKey) + path; }

bool ZebRegReadDword(const QZString& path, std::uint32_t& value) {
    const std::optional<RegistryValue> stored = EngineValue(path).Query();
    // Data shorter than 4 bytes counts as the low-order bytes: 2C 01 reads as 300, and no data as
    // 0. On failure `value` keeps what it held.
    if (!stored || stored->type != kRegDword || stored->data.size() > 4) {
        return false;
    }
    std::uint32_t read = 0;
    for (std::size_t i = 0; i < stored->data.size(); ++i) {
        read |= static_cast<std::uint32_t>(stored->data[i]) << (8 * i);
    }
    value = read;
    return true;
}

bool ZebRegReadBool(const QZString& path, bool& flag, bool defaultFlag) {
    std::uint32_t value = 0;
    const bool exists = ZebRegReadDword(path, value);
    flag = exists ? value != 0 : defaultFlag;
    return exists;
}

bool ZebRegReadInt(const QZString& path, int& value, int defaultValue) {
    std::uint32_t stored = 0;
    const bool exists = ZebRegReadDword(path, stored);
    // The stored bits are taken as signed, so FFFFFFFF reads as -1, the reverse of the cast in
    // ZebRegWriteInt.
    value = exists ? static_cast<int>(stored) : defaultValue;
    return exists;
}

void ZebRegWriteBool(const QZString& path, bool flag) {
    QZRegistryDword record(ZebRegEnginePath(path), 0, true);
    record = flag ? 1u : 0u;
}

void ZebRegWriteInt(const QZString& path, int value) {
    QZRegistryDword record(ZebRegEnginePath(path), 0, false);
    record = static_cast<std::uint32_t>(value);
}

void ZebRegReadString(const QZString& path, QZString& text, const QZString& defaultText) {
    // What a QZRegistryString with this default gives. Decoded texts are kept by path for as long
    // as the store reports no write by any process: this is the read of every preference value.
    struct Memo {
        std::optional<RegistryChangeToken> token;
        std::unordered_map<std::string, std::optional<QZString>> texts;  // nothing: the default
    };
    constexpr std::size_t kMaxMemo = 4096;
    thread_local Memo memo;
    RegistryStore& store = RegistryStore::CurrentUser();
    // Taken before the read and compared again after it. If a write changes the token in between,
    // the text is still returned but not remembered, since it could belong to either state.
    const std::optional<RegistryChangeToken> before = store.ChangeToken();
    const std::string_view key = path.ToStringView();
    if (before && memo.token == before) {
        if (const auto found = memo.texts.find(std::string(key)); found != memo.texts.end()) {
            // A missing or undecodable value is remembered as nothing rather than as a default, so
            // each caller gets its own default for the same path.
            text = found->second ? *found->second : defaultText;
            return;
        }
    } else {
        // Also reached when the store gives no token: the memo then stays empty and each call
        // reads the store.
        memo.texts.clear();
        memo.token = before;
    }
    std::optional<QZString> read = ReadStoredText(path);
    if (before && store.ChangeToken() == before) {
        // A full memo is emptied as a whole; later reads fill it again.
        if (memo.texts.size() >= kMaxMemo) {
            memo.texts.clear();
        }
        memo.texts.emplace(key, read);
    }
    text = read ? std::move(*read) : defaultText;
}

void ZebRegWriteString(const QZString& path, const QZString& text) {
    QZRegistryString record(ZebRegEnginePath(path), CStringW(), false);
    record = text.ToCStringW();
}

void ZebRegReadRect(const QZString& path, QZEdgeRect& rect, const QZEdgeRect& defaultRect) {
    rect = defaultRect;
    const std::optional<RegistryValue> stored = EngineValue(path).Query();
    // The type is not checked, only the size of four 32-bit numbers. Any other size leaves the
    // default set above.
    if (stored && stored->data.size() == 16) {
        const std::uint8_t* p = stored->data.data();
        rect = QZEdgeRect{GetInt32(p), GetInt32(p + 4), GetInt32(p + 8), GetInt32(p + 12)};
    }
}

void ZebRegWriteRect(const QZString& path, const QZEdgeRect& rect) {
    std::uint8_t bytes[16];
    // ZebRegReadRect expects this order; changing it here alone would mix up the edges of
    // rectangles already stored.
    PutInt32(bytes, rect.left);
    PutInt32(bytes + 4, rect.top);
    PutInt32(bytes + 8, rect.right);
    PutInt32(bytes + 12, rect.bottom);
    EngineValue(path).Write(kRegBinary, bytes);
}

void ZebRegReadBinary(const QZString& path, QZBuffer& buffer) {
    const std::optional<RegistryValue> stored = EngineValue(path).Query();
    // A missing value leaves the caller's buffer as it was.
    if (!stored) {
        return;
    }
    buffer.Assign(stored->data.data(), static_cast<int>(stored->data.size()));
}

void ZebRegWriteBinary(const QZString& path, const void* bytes, int size) {
    // A null pointer is accepted with size 0, which writes an empty value.
    if (size < 0 || (bytes == nullptr && size > 0)) {
        return;
    }
    EngineValue(path).Write(kRegBinary, std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes),
                                                                      static_cast<std::size_t>(size)));
}

bool ZebRegValueExists(const QZString& path, std::uint32_t& type) {
    const std::optional<RegistryValue> stored = EngineValue(path).Query();
    if (!stored) {
        return false;
    }
    type = stored->type;
    return true;
}

void ZebRegDeleteValue(const QZString& path) {
    const EngineValue value(path);
    RegistryStore::CurrentUser().DeleteValue(value.key, value.name);
}

bool ZebRegDeleteKeyTree(const QZString& path) {
    const EngineValue key(path);
    // "Widgets\" + an empty widget name must not take every widget's settings with it.
    if (key.name.empty()) {
        return false;
    }
    // Key and name are joined again into the full key path; the split served only to test the last
    // part. "Widgets\Clock" deletes that widget's tree, while "Widgets\Clock\" is refused.
    return RegistryStore::CurrentUser().DeleteTree(key.key + key.name);
}

void ZebRegReadLumivaneHotKey(std::uint32_t& key, std::uint32_t& modifiers) {
    // The constants are used without ZebRegEnginePath, so they must be complete paths. Reading and
    // writing have to name the same pair.
    QZRegistryDword keyRecord(QZString(kZebRegLumivaneKey), kZebLumivaneKeyDefault, false);
    QZRegistryDword modifiersRecord(QZString(kZebRegLumivaneModifiers), kZebLumivaneModifiersDefault, false);
    key = keyRecord.Get();
    modifiers = modifiersRecord.Get();
}

void ZebRegWriteLumivaneHotKey(std::uint32_t key, std::uint32_t modifiers) {
    QZRegistryDword keyRecord(QZString(kZebRegLumivaneKey), kZebLumivaneKeyDefault, true);
    QZRegistryDword modifiersRecord(QZString(kZebRegLumivaneModifiers), kZebLumivaneModifiersDefault, true);
    keyRecord = key;
    modifiersRecord = modifiers;
}
