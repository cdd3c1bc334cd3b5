/*
 * Keeps the installed host's pointer and falls back to a host that does nothing, so callers get a
 * usable reference without testing for null.
 */
#include "render/ZebWindowScriptHost.h"

namespace {

class NeutralWindowScriptHost final : public ZebWindowScriptHost {
public:
    void SetGlobalString(const QZString&, const QZString&) override {}
    // Leaves the record untouched, as for an unknown id.
    bool TakeBackgroundCommand(unsigned, BackgroundCommand&) override { return false; }
    void PostReloadWidget() override {}
};

NeutralWindowScriptHost g_neutralHost;
ZebWindowScriptHost* g_host = nullptr;

}  // namespace

void ZebSetWindowScriptHost(ZebWindowScriptHost* host) noexcept { g_host = host; }

ZebWindowScriptHost& ZebGetWindowScriptHost() noexcept { return g_host ? *g_host : g_neutralHost; }
