#pragma once
// Stands in for the notification area's balloon tips where no tray shows them: a desktop
// notification through org.freedesktop.Notifications on the session bus (application name
// "Quillomatics", no icon, the title as summary, the text as body, no actions, the given expiry).
// It promises its callers: the notification is sent without waiting for the desktop's answer; the
// text shows as given, with the characters of markup escaped for a service that reads markup in
// bodies; a missing bus or service costs one log line, not a failure of the caller.
// Thread: the user-interface thread.
#include <QDBusConnection>
#include <QObject>
#include <memory>
#include <optional>

#include "core/QZString.h"

class ZebDesktopNotifications {
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    static constexpr const char* kApplicationName = "Quillomatics";
    // How long the first notification waits to learn whether the service reads markup.
    static constexpr int kCapabilitiesTimeoutMs = 500;

    // On the session bus.
    ZebDesktopNotifications();
    // On the given connection (tests use a private bus).
    explicit ZebDesktopNotifications(const QDBusConnection& bus);
    virtual ~ZebDesktopNotifications() = default;

    // False when there is no bus to send it on.
    virtual bool Notify(const QZString& title, const QZString& text, int timeoutMs);

private:
    bool ServiceReadsMarkup();

    QDBusConnection m_bus;
    // The parent of the answers still awaited, which go with it.
    std::unique_ptr<QObject> m_pending = std::make_unique<QObject>();
    std::optional<bool> m_readsMarkup;
    bool m_failureLogged = false;
};
