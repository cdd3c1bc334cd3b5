/*
 * Drives an IpcChannel from the Qt event loop. Socket notifiers call into the channel when the
 * descriptor is ready; the channel calls back through the Host methods to switch the notifiers, to
 * ask for a later turn by a posted event, or to hand over a message. Those events come back
 * through event(), one channel call each. The public operations that write or close check the
 * calling thread before they forward. When the connection ends, the closed handler runs first and
 * the server, if there is one, takes the object over afterwards.
 */
#include "platform/ipcqt/IpcConnection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include "platform/ipc/IpcLog.h"
#include "platform/ipcqt/IpcServer.h"

namespace qz {
namespace {

// Each registerEventType call returns a different number, so these types cannot be mistaken for
// one another or for the server's own event.
const QEvent::Type kDeliverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kInboxEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

IpcConnection::IpcConnection(IpcPeerSocket socket, IpcServer* server)
    : m_server(server), m_channel(std::move(socket), server != nullptr, *this) {
    m_readNotifier = std::make_unique<QSocketNotifier>(m_channel.Fd(), QSocketNotifier::Read);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_channel.Fd(), QSocketNotifier::Write);
    // A socket is writable nearly all the time, so this notifier would fire without pause; it
    // stays off until the channel calls WatchWrite(true).
    m_writeNotifier->setEnabled(false);
    // Both may end with this connection destroyed: nothing may follow them.
    QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, this,
                     [this] { m_channel.OnReadable(); });
    QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, this,
                     [this] { m_channel.OnWritable(); });
}

// The body runs before the members are destroyed, so a call back from Shutdown still finds the
// notifiers and this class's overrides.
IpcConnection::~IpcConnection() { m_channel.Shutdown(); }

std::unique_ptr<IpcConnection> IpcConnection::Connect(const IpcEndpointName& name, IpcPeerRole role,
                                                      std::chrono::milliseconds wait) {
    std::optional<IpcPeerSocket> socket = IpcChannel::Dial(name, wait);
    if (!socket) return nullptr;
    std::unique_ptr<IpcConnection> connection(new IpcConnection(std::move(*socket), nullptr));
    // When the greeting fails, the local pointer destroys the connection on return, which shuts
    // the channel down.
    if (!connection->m_channel.Greet(role)) return nullptr;
    return connection;
}

bool IpcConnection::OnOwnThread(const char* what) const {
    if (QThread::currentThread() == thread()) return true;
    IpcLogCritical("%s on a connection from a thread that does not own it; refused", what);
    return false;
}

bool IpcConnection::Post(const IpcMessage& message) { return OnOwnThread("post") && m_channel.Post(message); }

std::optional<std::int64_t> IpcConnection::Send(const IpcMessage& message,
                                                std::chrono::milliseconds timeout) {
    if (!OnOwnThread("send")) return std::nullopt;
    return m_channel.Send(message, timeout);
}

bool IpcConnection::Flush(std::chrono::milliseconds timeout) {
    return OnOwnThread("flush") && m_channel.Flush(timeout);
}

void IpcConnection::Close() {
    if (OnOwnThread("close")) m_channel.Close();
}

void IpcConnection::WatchRead(bool on) { m_readNotifier->setEnabled(on); }
void IpcConnection::WatchWrite(bool on) { m_writeNotifier->setEnabled(on); }

// Each posted event is owned by the event queue.
void IpcConnection::CallInbox() { QCoreApplication::postEvent(this, new QEvent(kInboxEvent)); }
// Qt drops events still queued for an object that is destroyed, so a pending one does not reach a
// deleted connection.
void IpcConnection::CallDelivery() { QCoreApplication::postEvent(this, new QEvent(kDeliverEvent)); }
void IpcConnection::CallWake() { QCoreApplication::postEvent(this, new QEvent(kWakeEvent)); }

std::optional<std::int64_t> IpcConnection::Handle(const IpcMessage& message) {
    MessageHandler handler = m_messageHandler;  // the handler may replace itself
    // No value means that no handler is set, which is distinct from a handler that returned 0.
    if (!handler) return std::nullopt;
    return handler(*this, message);
}

void IpcConnection::Ready() {
    if (m_server) m_server->ConnectionReady(*this);
}

void IpcConnection::Ended(bool announced) {
    // The closed handler may destroy this connection. The guarded pointer is then null, and
    // m_server is not read from the dead object. The handler is copied for the same reason: the
    // callable outlives the member it came from.
    QPointer<IpcConnection> self(this);
    ClosedHandler handler = m_closedHandler;
    if (handler && announced) handler(*this);  // a peer that never greeted was never announced
    if (self && m_server) m_server->Retire(this);
}

// No member is touched after a channel call, so this method does not depend on the object
// surviving it.
bool IpcConnection::event(QEvent* event) {
    if (event->type() == kDeliverEvent) {
        m_channel.DeliverOne();
        return true;
    }
    if (event->type() == kWakeEvent) {
        m_channel.OnWakeCall();
        return true;
    }
    if (event->type() == kInboxEvent) {
        m_channel.OnInboxCall();
        return true;
    }
    return QObject::event(event);
}

}  // namespace qz
