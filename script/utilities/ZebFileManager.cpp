/*
 * Sends show requests to the desktop's file manager. Each request first checks that the service is
 * running or can be started by the bus; only then is the call sent, and a watcher deals with its
 * reply later from the event loop. Failure thus reaches the caller in two ways: a false return at
 * once, or the fallback afterwards.
 */
#include "script/utilities/ZebFileManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <utility>

#include "core/ZebLog.h"

namespace {

// Puts the question to the bus daemon itself, so no file manager is started by asking. This call
// blocks for at most 5000 ms; an error or a timeout counts as not activatable.
bool IsActivatable(QDBusConnection& bus, const QString& service) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().toStringList().contains(service);
}

}  // namespace

bool ZebFileManagerAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    const QString service = QString::fromLatin1(kZebFileManagerService);
    // The list of activatable names is fetched only when the service is not already running.
    return bus.interface()->isServiceRegistered(service).value() || IsActivatable(bus, service);
}

bool ZebFileManagerShow(const char* method, const QStringList& uris, std::function<void()> fallback) {
    // The fallback does not run on this path; the caller has to act on the false result itself.
    if (!ZebFileManagerAvailable()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kZebFileManagerService), QString::fromLatin1(kZebFileManagerPath),
        QString::fromLatin1(kZebFileManagerInterface), QString::fromLatin1(method));
    // Both methods take a startup id as second argument; it is left empty.
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call),
                                                QCoreApplication::instance());
    // The fallback is moved into the handler and runs after this function has returned, so
    // whatever it refers to must live that long.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, fallback = std::move(fallback)] {
                         const QDBusPendingReply<> reply = *watcher;
                         if (reply.isError()) {
                             ZebLogInfo("file manager: %s", reply.error().message().toUtf8().constData());
                             if (fallback) fallback();
                         }
                         watcher->deleteLater();
                     });
    return true;
}
