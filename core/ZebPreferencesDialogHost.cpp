/*
 * Holds the installed dialog host and hands it to callers, with a do-nothing host standing in
 * while the pointer is null, so the lookup always yields a usable reference.
 */
#include "core/ZebPreferencesDialogHost.h"

namespace {

class NeutralDialogHost final : public ZebPreferencesDialogHost {
public:
    void ShowMainWidgetWindow(bool) override {}
    void SetPreferencesDialogOpen(bool) override {}
    std::unique_ptr<ZebPreferencesDialog> CreateDialog(ZebPreferenceSet&) override { return nullptr; }
};

NeutralDialogHost g_neutralHost;
ZebPreferencesDialogHost* g_host = nullptr;

}  // namespace

void ZebSetPreferencesDialogHost(ZebPreferencesDialogHost* host) noexcept { g_host = host; }

ZebPreferencesDialogHost& ZebGetPreferencesDialogHost() noexcept { return g_host ? *g_host : g_neutralHost; }
