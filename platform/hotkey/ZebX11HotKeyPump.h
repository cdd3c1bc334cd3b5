#pragma once
// Feeds an X11 hot-key backend from the Qt event loop of the thread that creates the pump (the
// user-interface thread): a socket notifier on the backend's X connection dispatches its events as
// they arrive, and events a registration has read already are dispatched from a queued call. So a
// hot-key press reaches the backend's press handler like any other event of that loop.
#include <QSocketNotifier>
#include <memory>

#include "platform/hotkey/ZebX11HotKeyBackend.h"

class ZebX11HotKeyPump {
public:
    // The backend must outlive the pump.
    explicit ZebX11HotKeyPump(ZebX11HotKeyBackend& backend);
    ~ZebX11HotKeyPump();
    ZebX11HotKeyPump(const ZebX11HotKeyPump&) = delete;
    ZebX11HotKeyPump& operator=(const ZebX11HotKeyPump&) = delete;

    // False once the X connection has broken (the pump then stops listening).
    bool IsConnected() const { return m_connected; }

private:
    void Dispatch();

    ZebX11HotKeyBackend& m_backend;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_connected = true;
};
