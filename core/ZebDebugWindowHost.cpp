/*
 * Keeps the installed host pointer, falling back to a static neutral host when it is null.
 */
#include "core/ZebDebugWindowHost.h"

namespace {

class NeutralDebugWindowHost final : public ZebDebugWindowHost {
public:
    // Leaves the rectangle as the caller passed it.
    bool GetWindowRect(QZEdgeRect&) override { return false; }
    void SetSavedWindowRect(const QZEdgeRect&) override {}
};

NeutralDebugWindowHost g_neutralHost;
ZebDebugWindowHost* g_host = nullptr;

}  // namespace

void ZebSetDebugWindowHost(ZebDebugWindowHost* host) noexcept { g_host = host; }

ZebDebugWindowHost& ZebGetDebugWindowHost() noexcept { return g_host ? *g_host : g_neutralHost; }
