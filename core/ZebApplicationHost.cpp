/*
 * Keeps the installed host pointer and falls back to a static neutral host, so callers can use the
 * returned reference without a null check.
 */
#include "core/ZebApplicationHost.h"

namespace {

class NeutralApplicationHost final : public ZebApplicationHost {
public:
    bool IsLumivaneActive() override { return false; }
    bool IsPreferencesDialogOpen() override { return false; }
    // The name stays as the caller passed it.
    bool GetCurrentWidgetName(QZString&) override { return false; }
    void ShowWidgetPreferences() override {}
    void PostCloseRequest() override {}
};

NeutralApplicationHost g_neutralHost;
ZebApplicationHost* g_host = nullptr;

}  // namespace

void ZebSetApplicationHost(ZebApplicationHost* host) noexcept { g_host = host; }

ZebApplicationHost& ZebGetApplicationHost() noexcept { return g_host ? *g_host : g_neutralHost; }
