#pragma once
// A private D-Bus daemon for one test, and a stand-in for the desktop's notification service on
// it: it answers GetCapabilities with the capabilities it is given and Notify with an id, and keeps
// what each Notify carried. The service answers on a thread of its own, so a caller that waits for
// an answer on the test's thread gets one.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>
#include <mutex>
#include <vector>

namespace tray_test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    // Empty when no daemon could be started (the test then skips).
    const QString& Address() const { return m_address; }
    // A new connection to the bus under its own name.
    QDBusConnection Connect(const QString& name) const;

private:
    QProcess m_daemon;
    QString m_address;
    mutable QStringList m_connections;
};

struct Notification {
    QString application;
    QString summary;
    QString body;
    int timeout = 0;
};

class FakeNotificationService final : public QDBusVirtualObject {
public:
    // Takes the service's name on the bus; false when that failed.
    bool Start(const PrivateBus& bus, const QStringList& capabilities);
    ~FakeNotificationService() override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Waits (turning the test's event loop) until that many notifications arrived.
    std::vector<Notification> WaitFor(size_t count, int timeoutMs = 5000);

private:
    QThread m_thread;
    std::unique_ptr<QDBusConnection> m_connection;
    QStringList m_capabilities;
    std::mutex m_mutex;
    std::vector<Notification> m_received;
};

}  // namespace tray_test
