#pragma once
// ZebLibsecretStore: the desktop's Secret Service (org.freedesktop.secrets on the session bus,
// through libsecret) as the engine's secret store. Each secret is one item of the default
// collection under the schema "com.tessivar.Quillomatics.Preference", whose attributes name the
// engine ("Quillomatics"), the widget and the preference; its label is the caller's readable text.
// Promises: no call throws; a missing bus or service gives kUnavailable, a refused or failed call
// kFailed with the service's reason in GetLastError, never a secret. The connection is made on the
// first IsAvailable, retried on later ones while it fails, and never ends the process when the bus
// goes away. A service that ends or restarts is let go of, with libsecret's cached one; a call that
// finds it so is made once more on a fresh connection, so a restarted service answers it. Secrets travel over
// the service's encrypted session where it offers one. Thread: the user-interface thread; every call blocks
// it for its D-Bus round trips (libsecret's worker thread does the talking), and a locked collection makes
// the desktop ask the user.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ZebSecretStore.h"

class ZebLibsecretStore final : public ZebSecretStore {
public:
    // The schema name and the value of the "engine" attribute of every item.
    static constexpr const char* kSchemaName = "com.tessivar.Quillomatics.Preference";
    static constexpr const char* kEngine = "Quillomatics";

    ZebLibsecretStore();
    ~ZebLibsecretStore() override;
    ZebLibsecretStore(const ZebLibsecretStore&) = delete;
    ZebLibsecretStore& operator=(const ZebLibsecretStore&) = delete;

    bool IsAvailable() override;
    ZebSecretStatus Store(const ZebSecretName& name, std::string_view label,
                          std::string_view secret) override;
    ZebSecretStatus Lookup(const ZebSecretName& name, std::string& secret) override;
    std::string GetLastError() const override;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
