#include "platform/hotkey/ZebX11HotKeyPump.h"

#include <QMetaObject>

ZebX11HotKeyPump::ZebX11HotKeyPump(ZebX11HotKeyBackend& backend)
    : m_backend(backend),
      m_notifier(std::make_unique<QSocketNotifier>(backend.GetFileDescriptor(), QSocketNotifier::Read)) {
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { Dispatch(); });
    QSocketNotifier* context = m_notifier.get();
    m_backend.SetWakeHook([this, context] {
        QMetaObject::invokeMethod(
            context, [this] { Dispatch(); }, Qt::QueuedConnection);
    });
    // Events may be waiting from registrations made before the pump existed.
    QMetaObject::invokeMethod(
        context, [this] { Dispatch(); }, Qt::QueuedConnection);
}

ZebX11HotKeyPump::~ZebX11HotKeyPump() {
    m_backend.SetWakeHook(nullptr);
    // Destroying the notifier also drops the queued calls that use it as their context.
}

void ZebX11HotKeyPump::Dispatch() {
    if (!m_connected) return;
    if (!m_backend.Dispatch()) {
        m_connected = false;
        m_notifier->setEnabled(false);
    }
}
