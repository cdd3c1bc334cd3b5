/*
 * Owns the listener and the connections accepted through it. A readable listening socket leads to
 * AcceptPending, which hands sockets to Accepted; there a connection is built, wired to the
 * server's handlers and stored under its id. An ended connection moves from the map to m_retired,
 * and a posted event destroys it later. Both flushes run the pump until no open connection has
 * output left or the deadline passes.
 */
#include "platform/ipcqt/IpcServer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include "platform/ipc/IpcLog.h"
#include "platform/ipc/IpcPump.h"

namespace qz {
namespace {

const QEvent::Type kPurgeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

IpcServer::Claim IpcServer::ClaimEndpoint(const IpcEndpointName& name) {
    Claim claim;
    std::unique_ptr<IpcListener> listener = IpcListener::Claim(name, &claim.status);
    // The server exists only if the listener got the endpoint; otherwise the pointer stays null
    // and the status tells why.
    if (listener) claim.server.reset(new IpcServer(std::move(listener)));
    return claim;
}

bool IpcServer::IsClaimed(const IpcEndpointName& name) { return IpcListener::IsClaimed(name); }

IpcServer::IpcServer(std::unique_ptr<IpcListener> listener) : m_listener(std::move(listener)) {
    // The host is set before the notifier exists, so the first accepted socket already has a
    // receiver.
    m_listener->SetHost(this);
    m_notifier = std::make_unique<QSocketNotifier>(m_listener->Fd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this,
                     [this] { m_listener->AcceptPending(); });
}

IpcServer::~IpcServer() {
    // One bounded flush for all peers together; a peer that still does not read loses the rest.
    if (AnyPendingOutput())
        IpcPump::Run([this] { return !AnyPendingOutput(); },
                     IpcPump::DeadlineAfter(IpcConnection::kTeardownFlush), -1, IpcPump::Serve::Nothing);
    for (auto& [id, connection] : m_connections) {
        IpcChannel& channel = connection->m_channel;
        if (channel.IsOpen() && channel.HasPendingOutput())
            IpcLogWarning("%zu bytes for process %d not written: it does not read",
                          channel.PendingOutputBytes(), channel.PeerPid());
        channel.MarkClosed("the endpoint is closing");
    }
    // Emptied by hand, because the handler members are declared after the map and would otherwise
    // be gone before the connections whose closures use them.
    m_connections.clear();
    m_retired.clear();
    // The notifier watches the listener's descriptor, so it goes before the listener does.
    m_notifier.reset();
    m_listener.reset();  // removes the socket and gives the endpoint up
}

void IpcServer::Accepted(IpcPeerSocket socket) {
    std::unique_ptr<IpcConnection> connection(new IpcConnection(std::move(socket), this));
    // The closures look the server's handler up at each call, so one set after the peer connected
    // still applies. Calling a copy lets a handler replace itself while it runs.
    connection->SetMessageHandler([this](IpcConnection& from, const IpcMessage& message) -> std::int64_t {
        IpcConnection::MessageHandler handler = m_messageHandler;
        return handler ? handler(from, message) : 0;
    });
    connection->SetClosedHandler([this](IpcConnection& ended) {
        IpcConnection::ClosedHandler handler = m_closedHandler;
        if (handler) handler(ended);
    });
    const std::uint64_t id = connection->Id();
    m_connections.emplace(id, std::move(connection));
}

void IpcServer::ConnectionReady(IpcConnection& connection) {
    ReadyHandler handler = m_readyHandler;
    if (handler) handler(connection);
}

// Called from the connection's own Ended, so destroying it here would delete an object whose
// method is still running. Its id stops resolving at once, and a repeated call finds nothing and
// returns.
void IpcServer::Retire(IpcConnection* connection) {
    auto it = m_connections.find(connection->Id());
    if (it == m_connections.end()) return;
    m_retired.push_back(std::move(it->second));
    m_connections.erase(it);
    // One event serves a whole batch: three connections that end before it is dispatched are
    // purged together.
    if (!m_purgePending) {
        m_purgePending = true;
        QCoreApplication::postEvent(this, new QEvent(kPurgeEvent));  // the event queue owns the event
    }
}

bool IpcServer::event(QEvent* event) {
    if (event->type() == kPurgeEvent) {
        // Reset first, so that a later Retire posts a new event.
        m_purgePending = false;
        m_retired.clear();
        return true;
    }
    return QObject::event(event);
}

IpcConnection* IpcServer::Connection(std::uint64_t id) const {
    auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.get();
}

// Leaves out peers that have not greeted yet, which Connection(id) does find. The pointers stay
// owned by the server and dangle once a connection is purged, so don't keep them; keep the id.
std::vector<IpcConnection*> IpcServer::Connections() const {
    std::vector<IpcConnection*> result;
    for (const auto& [id, connection] : m_connections)
        if (connection->m_channel.HasGreeted() && connection->IsOpen()) result.push_back(connection.get());
    return result;
}

// Closed connections are skipped, since their leftover bytes would keep a flush waiting until its
// deadline.
bool IpcServer::AnyPendingOutput() const {
    for (const auto& [id, connection] : m_connections)
        if (connection->IsOpen() && connection->m_channel.HasPendingOutput()) return true;
    return false;
}

// Unlike the destructor's flush, this one serves sends, so message handlers may run before it
// returns.
bool IpcServer::Flush(std::chrono::milliseconds timeout) {
    return IpcPump::Run([this] { return !AnyPendingOutput(); }, IpcPump::DeadlineAfter(timeout), -1,
                        IpcPump::Serve::Sends);
}

}  // namespace qz
