#pragma once
// ZebSecretStore: where a widget's secret values are kept outside the settings store - the desktop's
// Secret Service, where one runs. A secret is named by its widget and its preference; the label is
// what a keyring manager shows for it. The application installs the Secret Service client at
// start-up; until then (and in processes that have none) the neutral store answers "unavailable" to
// every call, so callers keep to their own fallback. Texts are UTF-8.
// Thread: the user-interface thread; a call may block it for D-Bus round trips (and, with a locked
// keyring, while the desktop asks the user to unlock it).
#include <string>
#include <string_view>

enum class ZebSecretStatus {
    kOk,           // done; for a lookup, the secret was found
    kNotFound,     // lookup only: nothing stored under that name
    kUnavailable,  // no Secret Service to talk to
    kFailed,       // the service refused or failed the call (GetLastError tells why)
};

struct ZebSecretName {
    std::string widget;
    std::string preference;
};

class ZebSecretStore {
public:
    virtual ~ZebSecretStore() = default;
    // Whether a Secret Service answers now; connects when needed. Cheap once connected.
    virtual bool IsAvailable() = 0;
    // Stores the secret under the name, replacing what was stored there.
    [[nodiscard]] virtual ZebSecretStatus Store(const ZebSecretName& name, std::string_view label,
                                                std::string_view secret) = 0;
    // kOk with the secret, or kNotFound (secret untouched).
    [[nodiscard]] virtual ZebSecretStatus Lookup(const ZebSecretName& name, std::string& secret) = 0;
    // Why the last call failed (never any secret); empty after a success.
    virtual std::string GetLastError() const = 0;
};

// Installs the store (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetSecretStore(ZebSecretStore* store) noexcept;
// The installed store, or the neutral one.
ZebSecretStore& ZebGetSecretStore() noexcept;
