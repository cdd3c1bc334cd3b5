/*
 * Starts a throwaway session bus and answers the notification interface on it from a worker
 * thread. The bus runs a dbus-daemon process and takes its address from the first line it prints;
 * the service then connects, moves to its thread and claims its path and name. Each Notify is
 * recorded there under a mutex, and the test's thread polls copies of that record. The bus has to
 * outlive the service, which still uses its connection while shutting down.
 */
#include "FakeNotificationService.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>

#include "shell/ZebDesktopNotifications.h"

namespace tray_test {

PrivateBus::PrivateBus() {
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    // When the daemon can't start, the address stays empty, which is what callers check.
    if (!m_daemon.waitForStarted(5000)) return;
    // A read may bring only part of the address, so this polls for a whole line in steps of at
    // most 100 ms.
    QDeadlineTimer deadline(5000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired()) m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    // Qt keeps named connections for the whole process, so they're dropped here; otherwise the
    // next bus asking for the same name would get this one's old connection.
    for (const QString& name : m_connections) QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

QDBusConnection PrivateBus::Connect(const QString& name) const {
    m_connections.push_back(name);
    return QDBusConnection::connectToBus(m_address, name);
}

bool FakeNotificationService::Start(const PrivateBus& bus, const QStringList& capabilities) {
    m_capabilities = capabilities;
    m_connection = std::make_unique<QDBusConnection>(bus.Connect(QStringLiteral("fake-notifications")));
    if (!m_connection->isConnected()) return false;
    // The move comes before registration, so that calls from the bus are delivered on m_thread
    // from the first one on.
    m_thread.start();
    moveToThread(&m_thread);
    return m_connection->registerVirtualObject(QString::fromLatin1(ZebDesktopNotifications::kPath), this) &&
           m_connection->registerService(QString::fromLatin1(ZebDesktopNotifications::kService));
}

FakeNotificationService::~FakeNotificationService() {
    if (m_connection) m_connection->unregisterObject(QString::fromLatin1(ZebDesktopNotifications::kPath));
    // A QThread must not be destroyed while running. If Start gave up early, both calls return at
    // once.
    m_thread.quit();
    m_thread.wait();
}

QString FakeNotificationService::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\">"
        "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
        "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" "
        "direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
        "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
        "</interface>");
}

bool FakeNotificationService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.member() == QLatin1String("GetCapabilities")) {
        connection.send(message.createReply(QVariant(m_capabilities)));
        return true;
    }
    // The eight inputs match the introspection data and make the fixed indexes below valid.
    if (message.member() == QLatin1String("Notify") && message.arguments().size() == 8) {
        const QVariantList arguments = message.arguments();
        uint id = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back({arguments[0].toString(), arguments[3].toString(), arguments[4].toString(),
                                  arguments[7].toInt()});
            // The size after the push serves as the id, so the first Notify gets 1 and none gets
            // 0.
            id = static_cast<uint>(m_received.size());
        }
        connection.send(message.createReply(QVariant::fromValue(id)));
        return true;
    }
    return false;
}

// On timeout the result can hold fewer than count entries, so callers check its size.
std::vector<Notification> FakeNotificationService::WaitFor(size_t count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_received.size() >= count || deadline.hasExpired()) return m_received;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

}  // namespace tray_test
