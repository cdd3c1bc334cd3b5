/*
 * Sends widget messages to the manager over the session bus. The first request for the engine
 * object checks whether the service runs or can be started, and the outcome is kept in a static
 * state, so later requests reuse the object or fail at once. Messages go out asynchronously, and a
 * watcher object handles the reply from the event loop.
 */
#include "script/utilities/ZebEngineObject.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <memory>

#include "core/ZebLog.h"
#include "render/ZebQtString.h"

namespace {

constexpr const char* kNoWidget = "Unable to communicate to Widget.";

enum class State { Untried, Found, Failed };

State g_state = State::Untried;
std::unique_ptr<ZebEngineObject> g_object;

bool ServiceReachable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a connection there is no bus interface to ask, so this test must precede the calls
    // below.
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    const QString service = QString::fromLatin1(kZebEngineService);
    if (bus.interface()->isServiceRegistered(service).value()) return true;
    // Not running: the bus may start it, as the platform starts a local server.
    return bus.interface()->startService(service).isValid();
}

}  // namespace

void ZebEngineObject::TellWidget(const QZString& widget, const QZString& message) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kZebEngineService), QString::fromLatin1(kZebEnginePath),
        QString::fromLatin1(kZebEngineInterface), QStringLiteral("TellWidget"));
    call << ZebToQString(widget) << ZebToQString(message);
    // The application owns the watcher, so one whose reply has not come is still deleted when the
    // application ends; otherwise it deletes itself after the reply.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher] {
        if (QDBusPendingReply<>(*watcher).isError()) ZebLogError("%s", kNoWidget);
        watcher->deleteLater();
    });
}

ZebEngineObject* ZebGetEngineObject() {
    if (g_state == State::Untried) {
        g_state = ServiceReachable() ? State::Found : State::Failed;
        if (g_state == State::Found) {
            g_object = std::make_unique<ZebEngineObject>();
            // Qt runs this routine while the application object is being destroyed, before static
            // destructors.
            qAddPostRoutine(&ZebReleaseEngineObject);
        }
    }
    return g_object.get();
}

// The state stays Found, so a later request returns null and does not create a second object.
void ZebReleaseEngineObject() { g_object.reset(); }

void ZebTellWidget(const QZString& widget, const QZString& message) {
    if (ZebEngineObject* engine = ZebGetEngineObject()) {
        engine->TellWidget(widget, message);
    } else {
        ZebLogError("%s", kNoWidget);
    }
}
