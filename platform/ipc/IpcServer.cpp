/*
 * Claims a named endpoint, listens on it and owns the connections accepted there. ClaimEndpoint
 * takes the lock before it touches the socket, and a server is built only once listening has
 * succeeded. Accepted sockets pass the credential, user and capacity checks before they become
 * connections kept by id. An ended connection moves from m_connections to m_retired and is
 * destroyed by a posted purge event. Waits for output run through IpcPump, which the server joins
 * in its constructor and leaves in its destructor.
 */
#include "platform/ipc/IpcServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "platform/ipc/IpcLog.h"
#include "platform/ipc/IpcPump.h"

namespace qz {
namespace {

const QEvent::Type kPurgeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The lock is an open-file-description lock: it belongs to the descriptor, not to the process, so it
// conflicts even inside one process, can be tested without taking it, and goes away with the
// descriptor (also when the holder dies).
struct flock WholeFile(short type) {
    // The zeroed fields matter: start 0 and length 0 cover the file to its end however it grows,
    // and the open-file-description lock commands require l_pid to be 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

}  // namespace

// The status starts as Failed, so an early return reports failure unless a conflicting lock has
// changed it. The lock stays in a local descriptor until the server takes it over, so an early
// return gives it up again.
IpcServer::Claim IpcServer::ClaimEndpoint(const IpcEndpointName& name) {
    Claim claim;
    if (!name.isValid()) {
        qCWarning(lcQzIpc, "cannot claim %s: not a valid endpoint name", name.describe().c_str());
        return claim;
    }
    std::optional<IpcRuntimeDir> dir = IpcRuntimeDir::Open();
    if (!dir) return claim;

    // The lock file stays in place when the endpoint is given up. If it were removed, one process
    // could hold the lock on the deleted file while another created and locked a new one under the
    // same name.
    ZebUniqueFd lock(
        ::openat(dir->fd(), name.lockFileName().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat st {};
    if (!lock || ::fstat(lock.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        qCWarning(lcQzIpc, "cannot claim %s: its lock file in %s cannot be used", name.describe().c_str(),
                  dir->path().c_str());
        return claim;
    }
    struct flock exclusive = WholeFile(F_WRLCK);
    // This command does not wait. EAGAIN or EACCES means a conflicting lock exists; another error
    // leaves the status at Failed.
    if (::fcntl(lock.Get(), F_OFD_SETLK, &exclusive) != 0) {
        if (errno == EAGAIN || errno == EACCES) {
            qCInfo(lcQzIpc, "%s is held by another process", name.describe().c_str());
            claim.status = ClaimStatus::HeldByAnother;
        } else {
            qCWarning(lcQzIpc, "cannot claim %s: lock failed: %s", name.describe().c_str(),
                      std::strerror(errno));
        }
        return claim;
    }

    // Holding the lock, any socket by that name is a leftover of a process that has ended.
    const std::string socketName = name.socketFileName();
    // Binding fails when the name already exists, even if nobody listens on it, so the leftover
    // must go first. ENOENT just means there was none.
    if (::unlinkat(dir->fd(), socketName.c_str(), 0) != 0 && errno != ENOENT) {
        qCWarning(lcQzIpc, "cannot claim %s: the old socket cannot be removed: %s", name.describe().c_str(),
                  std::strerror(errno));
        return claim;
    }
    const std::optional<sockaddr_un> address = dir->socketAddress(socketName);
    if (!address) return claim;
    // The listener must be non-blocking: acceptPending keeps accepting until EAGAIN, and a
    // blocking socket would stall the thread there.
    ZebUniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener ||
        ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(listener.Get(), 64) != 0) {
        qCWarning(lcQzIpc, "cannot claim %s: cannot listen: %s", name.describe().c_str(),
                  std::strerror(errno));
        return claim;
    }
    claim.server.reset(new IpcServer(std::move(*dir), name, std::move(lock), std::move(listener)));
    claim.status = ClaimStatus::Claimed;
    return claim;
}

bool IpcServer::IsClaimed(const IpcEndpointName& name) {
    std::optional<IpcRuntimeDir> dir = IpcRuntimeDir::Open();
    return dir && name.isValid() && IsClaimed(*dir, name);
}

bool IpcServer::IsClaimed(const IpcRuntimeDir& dir, const IpcEndpointName& name) {
    // Without O_CREAT, asking about an endpoint leaves no file behind; a missing lock file means
    // nobody holds it.
    ZebUniqueFd lock(::openat(dir.fd(), name.lockFileName().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!lock) return false;
    struct flock probe = WholeFile(F_WRLCK);
    // The query takes no lock. It overwrites probe with a conflicting lock, or sets its type to
    // F_UNLCK when the write lock could have been placed.
    if (::fcntl(lock.Get(), F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

IpcServer::IpcServer(IpcRuntimeDir dir, IpcEndpointName name, ZebUniqueFd lock, ZebUniqueFd listener)
    : m_dir(std::move(dir)),
      m_name(std::move(name)),
      m_lock(std::move(lock)),
      m_listener(std::move(listener)) {
    // New connections are noticed in two ways: the notifier works while the event loop runs, and
    // the pump registration covers waits made outside it.
    m_notifier = std::make_unique<QSocketNotifier>(m_listener.Get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { acceptPending(); });
    IpcPump::Add(this);
}

// Serve::Nothing keeps the flush from running handlers for arriving sends while the server is
// being torn down.
IpcServer::~IpcServer() {
    // One bounded flush for all peers together; a peer that still does not read loses the rest.
    if (anyPendingOutput())
        IpcPump::Run([this] { return !anyPendingOutput(); },
                     IpcPump::DeadlineAfter(IpcConnection::kTeardownFlush), -1, IpcPump::Serve::Nothing);
    for (auto& [id, connection] : m_connections) {
        if (connection->isOpen() && connection->hasPendingOutput())
            qCWarning(lcQzIpc, "%zu bytes for process %d not written: it does not read",
                      connection->m_out.size() - connection->m_outOffset, connection->peerPid());
        connection->markClosed("the endpoint is closing");
    }
    m_connections.clear();
    m_retired.clear();
    // The notifier must be gone before the descriptor it watches is closed.
    m_notifier.reset();
    ::unlinkat(m_dir.fd(), m_name.socketFileName().c_str(), 0);  // ours: the lock is still held
    m_listener.Reset();
    IpcPump::Remove(this);
    // Released last: a process that got the lock earlier could bind its own socket, only to have
    // the unlink above remove it.
    m_lock.Reset();  // gives the endpoint up
}

void IpcServer::acceptPending() {
    // The limit of 64 attempts lets the event loop do other work during a burst. Connections still
    // waiting keep the listener readable, so a later call takes them.
    for (int i = 0; i < 64; ++i) {
        ZebUniqueFd fd(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            // These errors concern a single attempt, so the loop goes on. EAGAIN means that no
            // connection is waiting and is the normal way out.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                qCWarning(lcQzIpc, "%s: accept failed: %s", m_name.describe().c_str(), std::strerror(errno));
            return;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
            qCWarning(lcQzIpc, "%s: a connection without peer credentials was refused",
                      m_name.describe().c_str());
            continue;
        }
        if (peer.uid != ::geteuid()) {
            qCWarning(lcQzIpc, "%s: refused process %d of user %u", m_name.describe().c_str(), peer.pid,
                      unsigned(peer.uid));
            continue;
        }
        // With 1023 connections held one more is accepted, with 1024 it is refused. Retired ones
        // do not count, as they have left the map.
        if (m_connections.size() >= kMaxConnections) {
            qCWarning(lcQzIpc, "%s: refused process %d: %zu connections are open", m_name.describe().c_str(),
                      peer.pid, m_connections.size());
            continue;
        }
        std::unique_ptr<IpcConnection> connection(new IpcConnection(std::move(fd), peer, this));
        connection->setMessageHandler([this](IpcConnection& from, const IpcMessage& message) -> std::int64_t {
            // Calling a copy keeps the callable alive even if it replaces the server's handler
            // while it runs. Looking it up for each message also lets existing connections use a
            // handler set later.
            IpcConnection::MessageHandler handler = m_messageHandler;
            return handler ? handler(from, message) : 0;
        });
        connection->setClosedHandler([this](IpcConnection& ended) {
            IpcConnection::ClosedHandler handler = m_closedHandler;
            if (handler) handler(ended);
        });
        const std::uint64_t id = connection->id();
        m_connections.emplace(id, std::move(connection));
    }
}

void IpcServer::connectionReady(IpcConnection& connection) {
    ReadyHandler handler = m_readyHandler;
    if (handler) handler(connection);
}

// Destruction is put off because the call may come from inside the connection itself. Its id stops
// resolving at once, and a repeated call finds no entry and does nothing.
void IpcServer::retire(IpcConnection* connection) {
    auto it = m_connections.find(connection->id());
    if (it == m_connections.end()) return;
    m_retired.push_back(std::move(it->second));
    m_connections.erase(it);
    // One event purges the whole list, so three connections ending before it is handled need just
    // one.
    if (!m_purgePending) {
        m_purgePending = true;
        QCoreApplication::postEvent(this, new QEvent(kPurgeEvent));  // the event queue owns the event
    }
}

bool IpcServer::event(QEvent* event) {
    if (event->type() == kPurgeEvent) {
        m_purgePending = false;
        m_retired.clear();
        return true;
    }
    return QObject::event(event);
}

IpcConnection* IpcServer::connection(std::uint64_t id) const {
    auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.get();
}

// The server keeps ownership of these pointers. Do not hold them across a return to the event
// loop, where an ended connection may be destroyed; keep the id and look it up again.
std::vector<IpcConnection*> IpcServer::connections() const {
    std::vector<IpcConnection*> result;
    for (const auto& [id, connection] : m_connections)
        if (connection->m_greeted && connection->isOpen()) result.push_back(connection.get());
    return result;
}

// Closed connections are skipped, or output that can no longer be sent would hold a flush until
// its deadline.
bool IpcServer::anyPendingOutput() const {
    for (const auto& [id, connection] : m_connections)
        if (connection->isOpen() && connection->hasPendingOutput()) return true;
    return false;
}

// Returns true at once when nothing is queued, even with a zero time-out, because the pump tests
// the condition before the deadline. False means some output was still pending when the wait
// ended.
bool IpcServer::flush(std::chrono::milliseconds timeout) {
    return IpcPump::Run([this] { return !anyPendingOutput(); }, IpcPump::DeadlineAfter(timeout), -1,
                        IpcPump::Serve::Sends);
}

}  // namespace qz
