/*
 * Sends texts to the desktop's notification service over D-Bus. Notify first learns whether the
 * service reads markup, then sends without waiting and leaves the answer to a watcher that only
 * logs errors.
 */
#include "shell/ZebDesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QStringList>
#include <QVariantMap>

#include "render/ZebQtString.h"

Q_LOGGING_CATEGORY(lcNotifications, "quillomatics.tray")

ZebDesktopNotifications::ZebDesktopNotifications() : m_bus(QDBusConnection::sessionBus()) {}

ZebDesktopNotifications::ZebDesktopNotifications(const QDBusConnection& bus) : m_bus(bus) {}

// Blocks for up to 500 ms until a service has answered once; after that the kept answer is used.
bool ZebDesktopNotifications::ServiceReadsMarkup() {
    if (!m_readsMarkup) {
        QDBusMessage ask =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
        const QDBusMessage answer = m_bus.call(ask, QDBus::Block, kCapabilitiesTimeoutMs);
        const bool known = answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty();
        // Unknown until a service answers; asked again with the next notification.
        if (!known) return false;
        m_readsMarkup = answer.arguments().front().toStringList().contains(QStringLiteral("body-markup"));
    }
    return *m_readsMarkup;
}

bool ZebDesktopNotifications::Notify(const QZString& title, const QZString& text, int timeoutMs) {
    if (!m_bus.isConnected()) {
        if (!m_failureLogged) {
            // One flag serves both kinds of failure, so each object logs at most one line.
            m_failureLogged = true;
            qCWarning(lcNotifications, "no session bus: balloon texts cannot be shown (\"%s\")",
                      text.c_str());
        }
        return false;
    }
    QString body = ZebToQString(text);
    // Only the body is escaped, "a < b" becoming "a &lt; b"; the title goes as it is.
    if (ServiceReadsMarkup()) body = body.toHtmlEscaped();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The C++ types set the D-Bus signature, so the replaced id must be the unsigned 0u, which
    // means a new notification.
    call << QString::fromLatin1(kApplicationName) << 0u << QString() << ZebToQString(title) << body
         << QStringList() << QVariantMap() << timeoutMs;
    // Owned by m_pending, so the callback cannot run after this object is gone.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), m_pending.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_pending.get(), [this, watcher] {
        watcher->deleteLater();
        if (!watcher->isError() || m_failureLogged) return;
        m_failureLogged = true;
        qCWarning(lcNotifications, "desktop notifications are not available: %s",
                  qUtf8Printable(watcher->error().message()));
    });
    // True means handed to the bus, not shown.
    return true;
}
