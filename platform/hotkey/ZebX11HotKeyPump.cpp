#include "platform/hotkey/ZebX11HotKeyPump.h"

#include <QMetaObject>

ZebX11HotKeyPump::ZebX11HotKeyPump(ZebX11HotKeyBackend& backend)
    : backend_(backend),
      notifier_(std::make_unique<QSocketNotifier>(backend.GetFileDescriptor(), QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Dispatch(); });
    QSocketNotifier* context = notifier_.get();
    backend_.SetWakeHook([this, context] {
        QMetaObject::invokeMethod(
            context, [this] { Dispatch(); }, Qt::QueuedConnection);
    });
    // Events may be waiting from registrations made before the pump existed.
    QMetaObject::invokeMethod(
        context, [this] { Dispatch(); }, Qt::QueuedConnection);
}

ZebX11HotKeyPump::~ZebX11HotKeyPump() {
    backend_.SetWakeHook(nullptr);
    // Destroying the notifier also drops the queued calls that use it as their context.
}

void ZebX11HotKeyPump::Dispatch() {
    if (!connected_) return;
    if (!backend_.Dispatch()) {
        connected_ = false;
        notifier_->setEnabled(false);
    }
}
