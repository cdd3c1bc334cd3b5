#include "core/ZebPreferences.h"

#include <string.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/QZBuffer.h"
#include "core/ZebDebugWindowHost.h"
#include "core/ZebLog.h"
#include "core/ZebRegistry.h"
#include "core/ZebScramble.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/ZebSecretStore.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryTransaction.h"

namespace {

bool IsEmptyMarker(const QZString& text) { return text.ToStringView() == kZebEmptyPreferenceValue; }

// Plain copies of secure values are overwritten before their memory goes back to the heap.
void Wipe(void* bytes, std::size_t size) noexcept {
    if (size > 0) explicit_bzero(bytes, size);
}

struct WipedBytes {
    std::vector<std::uint8_t> bytes;
    WipedBytes() = default;
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    ~WipedBytes() { Wipe(bytes.data(), bytes.size()); }
};

struct WipedString {
    std::string text;
    WipedString() = default;
    explicit WipedString(std::string t) : text(std::move(t)) {}
    WipedString(const WipedString&) = delete;
    WipedString& operator=(const WipedString&) = delete;
    ~WipedString() { Wipe(text.data(), text.size()); }
};

// The text's UTF-16 code units, little-endian, without terminator.
void ToUtf16Le(const QZString& text, WipedBytes& out) {
    CStringW units = text.ToCStringW();
    out.bytes.resize(units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        out.bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        out.bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    Wipe(units.data(), units.size() * sizeof(char16_t));
}

// `count` little-endian UTF-16 units (with stopAtNul, up to the first zero unit); nothing when they
// are not valid UTF-16.
std::optional<QZString> FromUtf16Le(const std::uint8_t* bytes, std::size_t count, bool stopAtNul) {
    CStringW units;
    units.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (stopAtNul && unit == 0) break;
        units.push_back(unit);
    }
    std::optional<QZString> text;
    try {
        text.emplace(units.data(), static_cast<int>(units.size()));
    } catch (const QZString::InvalidEncoding&) {
        text.reset();
    }
    Wipe(units.data(), units.size() * sizeof(char16_t));
    return text;
}

void WriteScrambled(const QZString& path, const QZString& value) {
    WipedBytes plain;
    ToUtf16Le(value, plain);
    std::unique_ptr<std::uint8_t[]> scrambled;
    const int length = static_cast<int>(plain.bytes.size());
    ZebScrambleBytes(plain.bytes.data(), scrambled, length);
    if (!scrambled) {
        ZebLogError("Out of memory: preference not saved");
        return;
    }
    ZebRegWriteBinary(path, scrambled.get(), length);
}

// A secure preference's registry value: scrambled REG_BINARY, or text of any other type (stored
// before the preference was secure). Nothing when it is missing or not valid text.
std::optional<QZString> ReadRegistrySecure(const QZString& path, bool& present) {
    std::uint32_t type = kRegNone;
    present = ZebRegValueExists(path, type);
    if (!present) return std::nullopt;
    QZBuffer stored;
    ZebRegReadBinary(path, stored);
    const int length = stored.GetLength();
    if (length <= 0) return QZString();
    if (type != kRegBinary) return FromUtf16Le(stored.GetData(), static_cast<std::size_t>(length) / 2, true);
    std::unique_ptr<std::uint8_t[]> plain;
    ZebScrambleBytes(stored.GetData(), plain, length);
    if (!plain) return std::nullopt;
    std::optional<QZString> text = FromUtf16Le(plain.get(), static_cast<std::size_t>(length) / 2, false);
    Wipe(plain.get(), static_cast<std::size_t>(length));
    return text;
}

// The Secret Service as one save or load sees it: asked whether it answers only once, and only
// when a secure preference needs it.
class SecretSession {
public:
    explicit SecretSession(const ZebWidgetRuntime& runtime)
        : m_store(ZebGetSecretStore()), m_widget(runtime.GetWidgetName()) {}

    bool Available() {
        if (!m_probed) {
            m_available = m_store.IsAvailable();
            m_probed = true;
            if (!m_available) m_reason = m_store.GetLastError();
        }
        return m_available;
    }

    // Stores the value unless the service already holds exactly it; false when it could not.
    bool Store(const QZString& preference, const QZString& value) {
        if (!Available()) return false;
        const ZebSecretName name = Name(preference);
        WipedString plain(value.ToStdString());
        WipedString stored;
        if (m_store.Lookup(name, stored.text) == ZebSecretStatus::kOk && stored.text == plain.text)
            return true;
        const QZString label = QZString::Format("Quillomatics preference '%s' of widget '%s'",
                                                preference.c_str(), m_widget.c_str());
        if (m_store.Store(name, label.ToStringView(), plain.text) == ZebSecretStatus::kOk) return true;
        m_reason = m_store.GetLastError();
        return false;
    }

    // The value the service holds for the preference; nothing when it holds none, cannot be asked
    // or holds no valid text. unanswered tells that it could not be asked (or failed the call).
    std::optional<QZString> Lookup(const QZString& preference, bool& unanswered) {
        unanswered = true;
        if (!Available()) return std::nullopt;
        WipedString stored;
        const ZebSecretStatus status = m_store.Lookup(Name(preference), stored.text);
        unanswered = status == ZebSecretStatus::kUnavailable || status == ZebSecretStatus::kFailed;
        if (status == ZebSecretStatus::kFailed) {
            ZebLogInfo("Secret Service: secure preference '%s' could not be read: %s", preference.c_str(),
                       m_store.GetLastError().c_str());
        }
        if (status != ZebSecretStatus::kOk) return std::nullopt;
        try {
            return QZString(std::string_view(stored.text));
        } catch (const QZString::InvalidEncoding&) {
            return std::nullopt;
        }
    }

    const std::string& Reason() const noexcept { return m_reason; }

private:
    ZebSecretName Name(const QZString& preference) const {
        return ZebSecretName{m_widget.ToStdString(), preference.ToStdString()};
    }

    ZebSecretStore& m_store;
    QZString m_widget;
    bool m_probed = false;
    bool m_available = false;
    std::string m_reason;
};

// A secure preference's stored text. The registry's value, when there is one, was written while
// no Secret Service answered, so it is the newer one; it moves to the service when one answers.
QZString LoadSecure(const QZString& path, const ZebPreference& preference, SecretSession& secrets,
                    bool& unanswered) {
    unanswered = false;
    bool inRegistry = false;
    std::optional<QZString> registryText = ReadRegistrySecure(path, inRegistry);
    if (registryText) {
        if (secrets.Available() && secrets.Store(preference.GetName(), *registryText)) {
            ZebRegDeleteValue(path);
            ZebLogVerbose("Secure preference '%s' moved to the Secret Service", preference.GetName().c_str());
        }
        return *registryText;
    }
    if (std::optional<QZString> secret = secrets.Lookup(preference.GetName(), unanswered)) return *secret;
    return QZString(kZebEmptyPreferenceValue);
}

QZString LoadPlain(const QZString& path) {
    QZString text;
    ZebRegReadString(path, text, QZString(kZebEmptyPreferenceValue));
    return text;
}

}  // namespace

QZString ZebWidgetSettingsPrefix(const ZebWidgetRuntime& runtime) {
    return QZString(kZebRegWidgetsKey) + runtime.GetWidgetName() + QZString("\\");
}

void ZebSavePreferences(ZebWidgetRuntime& runtime) {
    const QZString prefix = ZebWidgetSettingsPrefix(runtime);
    std::optional<QZEdgeRect> debugWindowRect;
    if (!runtime.GetWidgetOption(QZString(ZebWidgetRuntime::kOptionDontRememberWindowPosition))) {
        QZEdgeRect rect;
        if (ZebGetDebugWindowHost().GetWindowRect(rect)) debugWindowRect = rect;
    }

    // What goes into the registry for each preference saved.
    enum class Stored { kText, kScrambled, kNoCopy };
    struct Entry {
        const ZebPreference* preference;
        Stored stored;
    };
    std::vector<Entry> entries;

    // Secure values go to the Secret Service first, outside the registry's transaction: a call to
    // the service may wait for the desktop (or the user unlocking a keyring), and the transaction
    // holds back every other process's writes while it lasts.
    SecretSession secrets(runtime);
    bool fallbackLogged = false;
    const QZString emptyMarker(kZebEmptyPreferenceValue);
    ZebPreferenceSet& set = runtime.GetPreferences();
    std::map<std::string, QZString>& unread = runtime.GetUnreadSecurePreferences();
    for (int i = 0; i < set.GetPreferenceCount(); ++i) {
        const ZebPreference& preference = *set.GetPreference(i);
        if (preference.GetNotSaved()) continue;
        if (auto found = unread.find(preference.GetName().ToStdString()); found != unread.end()) {
            // Still the stand-in it got when its stored value could not be read: saving it would
            // overwrite that value.
            if (preference.GetSecure() && found->second == preference.GetValue()) continue;
            unread.erase(found);
        }
        if (!preference.GetSecure()) {
            entries.push_back({&preference, Stored::kText});
            continue;
        }
        const QZString& value = preference.GetValue().IsEmpty() ? emptyMarker : preference.GetValue();
        if (secrets.Store(preference.GetName(), value)) {
            entries.push_back({&preference, Stored::kNoCopy});
            continue;
        }
        if (!fallbackLogged) {
            ZebLogInfo("Secure preferences of widget '%s' are stored scrambled in the registry (%s)",
                       runtime.GetWidgetName().c_str(),
                       secrets.Reason().empty() ? "no Secret Service" : secrets.Reason().c_str());
            fallbackLogged = true;
        }
        entries.push_back({&preference, Stored::kScrambled});
    }

    // The registry's share in one transaction: a process killed meanwhile leaves the values saved
    // before or these, never a mix, and the whole set costs one commit.
    RegistryTransaction transaction(RegistryStore::CurrentUser());
    if (debugWindowRect) ZebRegWriteRect(prefix + kZebRegDebugWindowRect, *debugWindowRect);
    for (const Entry& entry : entries) {
        const ZebPreference& preference = *entry.preference;
        const QZString path = prefix + preference.GetName();
        const QZString& value = preference.GetValue().IsEmpty() ? emptyMarker : preference.GetValue();
        switch (entry.stored) {
            case Stored::kText:
                ZebRegWriteString(path, value);
                break;
            case Stored::kScrambled:
                WriteScrambled(path, value);
                break;
            case Stored::kNoCopy: {
                std::uint32_t type = kRegNone;
                if (ZebRegValueExists(path, type)) ZebRegDeleteValue(path);
                break;
            }
        }
    }
    // A failure is reported by the store, and none of the set is stored.
    (void)transaction.Commit();
}

void ZebLoadPreferences(ZebWidgetRuntime& runtime) {
    const QZString prefix = ZebWidgetSettingsPrefix(runtime);
    QZEdgeRect rect;
    ZebRegReadRect(prefix + kZebRegDebugWindowRect, rect, QZEdgeRect{});
    if (!(rect == QZEdgeRect{})) ZebGetDebugWindowHost().SetSavedWindowRect(rect);

    SecretSession secrets(runtime);
    std::map<std::string, QZString>& unread = runtime.GetUnreadSecurePreferences();
    ZebPreferenceSet& set = runtime.GetPreferences();
    for (int i = 0; i < set.GetPreferenceCount(); ++i) {
        ZebPreference& preference = *set.GetPreference(i);
        const QZString path = prefix + preference.GetName();
        QZString text;
        bool unanswered = false;
        try {
            text =
                preference.GetSecure() ? LoadSecure(path, preference, secrets, unanswered) : LoadPlain(path);
        } catch (const QZString::InvalidEncoding&) {
            // A stored value that is no valid text must not end the widget's open.
            text = QZString(kZebEmptyPreferenceValue);
        }
        preference.SetValue(IsEmptyMarker(text) ? preference.GetDefaultValue() : text);
        if (unanswered) {
            unread.insert_or_assign(preference.GetName().ToStdString(), preference.GetValue());
        } else {
            unread.erase(preference.GetName().ToStdString());
        }
    }
    ZebApplyWindowPreferences(runtime);
}

void ZebApplyWindowPreferences(ZebWidgetRuntime& runtime) {
    // Applied to the window elements directly, never through script text built from their names:
    // a name that is no script identifier would break the whole run, and names are no code.
    const ZebPreferenceSet& set = runtime.GetPreferences();
    const ZebPreference* level = set.FindPreference(QZString(kZebPrefWindowLevel));
    const ZebPreference* opacity = set.FindPreference(QZString(kZebPrefWindowOpacity));
    const ZebPreference* locked = set.FindPreference(QZString(kZebPrefLockWindowPosition));
    if (level == nullptr && opacity == nullptr && locked == nullptr) return;
    std::vector<ZebWindowElement*> windows;
    runtime.GetAllWindows(windows);
    for (ZebWindowElement* window : windows) {
        if (level != nullptr) window->SetLevelByName(level->GetValue());
        if (opacity != nullptr) window->SetOpacity(opacity->GetValueAsInt());
        if (locked != nullptr) window->SetLocked(locked->GetValueAsInt() != 0);
    }
}

void ZebSavePreferences() { ZebSavePreferences(ZebWidgetRuntime::Instance()); }
void ZebLoadPreferences() { ZebLoadPreferences(ZebWidgetRuntime::Instance()); }
void ZebApplyWindowPreferences() { ZebApplyWindowPreferences(ZebWidgetRuntime::Instance()); }
