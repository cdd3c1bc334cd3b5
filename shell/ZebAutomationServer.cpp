/*
 * Keeps the one server pointer of the process; it starts at a server that does nothing and is
 * never null, so callers need no check.
 */
#include "shell/ZebAutomationServer.h"

namespace {

class NeutralServer final : public ZebAutomationServer {
public:
    bool RegisterClassObjects() override { return true; }
    void RevokeClassObjects() override {}
    bool RegisterServer() override { return true; }
    bool UnregisterServer() override { return true; }
    void FireWidgetOpened(const ZebWidget&) override {}
    void FireWidgetClosed(const ZebWidget&) override {}
    void FireQuit() override {}
};

NeutralServer g_neutral;
ZebAutomationServer* g_server = &g_neutral;

}  // namespace

void ZebSetAutomationServer(ZebAutomationServer* server) noexcept {
    // Only the pointer changes; the server before it is neither revoked nor deleted.
    g_server = server != nullptr ? server : &g_neutral;
}
ZebAutomationServer& ZebGetAutomationServer() noexcept { return *g_server; }
