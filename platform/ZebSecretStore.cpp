#include "platform/ZebSecretStore.h"

namespace {

class NeutralSecretStore final : public ZebSecretStore {
public:
    bool IsAvailable() override { return false; }
    ZebSecretStatus Store(const ZebSecretName&, std::string_view, std::string_view) override {
        return ZebSecretStatus::kUnavailable;
    }
    // Leaves the caller's string untouched.
    ZebSecretStatus Lookup(const ZebSecretName&, std::string&) override {
        return ZebSecretStatus::kUnavailable;
    }
    std::string GetLastError() const override { return "no Secret Service client is installed"; }
};

NeutralSecretStore g_neutralStore;
ZebSecretStore* g_store = nullptr;

}  // namespace

void ZebSetSecretStore(ZebSecretStore* store) noexcept { g_store = store; }

ZebSecretStore& ZebGetSecretStore() noexcept { return g_store ? *g_store : g_neutralStore; }
