#pragma once
// ZebAutomationServer: what the manager needs of the service through which other programs open,
// close, list and message widgets (the session bus's com.tessivar.Quillomatics): its claim at
// start-up (a failure ends the start), its registration for activation and the removal of it (the
// "Register" and "Unregister" switches), the events of a widget opened or closed and of the
// manager's end, and its release at the end. The service installs itself at start-up; until then
// the neutral server claims nothing, so every step succeeds and no event leaves the process.
// Thread: the user-interface thread.
class ZebWidget;

class ZebAutomationServer {
public:
    virtual ~ZebAutomationServer() = default;
    // False when the service cannot be offered (ends the manager's start).
    virtual bool RegisterClassObjects() = 0;
    virtual void RevokeClassObjects() = 0;
    // The switches; false when the registration could not be written or removed.
    virtual bool RegisterServer() = 0;
    virtual bool UnregisterServer() = 0;
    virtual void FireWidgetOpened(const ZebWidget& widget) = 0;
    virtual void FireWidgetClosed(const ZebWidget& widget) = 0;
    virtual void FireQuit() = 0;
};

// Installs the server (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetAutomationServer(ZebAutomationServer* server) noexcept;
ZebAutomationServer& ZebGetAutomationServer() noexcept;
