/*
 * Listens on a local socket and gives each accepted connection a detached worker thread that reads
 * one request, sends at most one reply and ends. Open must succeed before PipeServerThread runs,
 * because it creates the stop event, the slots' descriptors and the listening socket. AcceptOne
 * takes a slot for the client's uid before starting the worker, and the worker gives it back when
 * it ends. Stop signals one event that the accept loop and waiting workers poll, and that requests
 * being handled receive through the context.
 */
#include "updatesvc/server/PipeServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "updatesvc/server/Protocol.h"
#include "updatesvc/util/ServiceLog.h"

namespace updsvc {
namespace {

// Pause before accepting again after the system ran out of descriptors or memory.
constexpr int kAcceptBackOffMs = 100;

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    // "/a.sock" has its slash at 0 and belongs to "/", where substr would give an empty name.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the copy includes the terminating zero:
    // with 108 bytes, 107 characters fit.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Releases the worker's slot however the worker ends.
class SlotHold {
public:
    // Takes over a slot that AcceptOne has already acquired for this uid; it acquires none itself.
    SlotHold(WorkerSlots& slots, uid_t uid) : m_slots(slots), m_uid(uid) {}
    SlotHold(const SlotHold&) = delete;
    SlotHold& operator=(const SlotHold&) = delete;
    ~SlotHold() { m_slots.Release(m_uid); }

private:
    WorkerSlots& m_slots;
    uid_t m_uid;
};

}  // namespace

PipeServer::PipeServer(const ServiceSettings& settings, std::unique_ptr<SessionDirectory> sessions,
                       const ServiceIdentity& identity)
    : m_settings(settings),
      m_sessions(std::move(sessions)),
      m_slots(settings.maxWorkers, settings.maxWorkersPerUser),
      m_budget(settings.maxBytesInFlight, settings.maxBytesInFlightPerUser) {
    // The context borrows the directory and the budget from this object, so it is valid only while
    // the server lives. stopFd is filled in by Open, once the event exists.
    m_context.sessions = m_sessions.get();
    m_context.budget = &m_budget;
    m_context.identity = identity;
    m_context.maxProgramBytes = settings.maxProgramBytes;
    m_context.readTimeout = settings.readTimeout;
    m_context.startDelay = settings.startDelay;
}

PipeServer::~PipeServer() = default;

bool PipeServer::PrepareSocketFolder() const {
    const std::string folder = FolderOf(m_settings.socketPath);
    // An existing folder is accepted here and judged by the checks below. Only the last level is
    // created, so a missing parent is an error.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        LogLine("cannot create the socket folder %s: %s", Printable(folder).c_str(), std::strerror(errno));
        return false;
    }
    // Whoever may change the folder may put a socket of their own in the service's place.
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a suitable folder fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        (st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        LogLine(
            "the socket folder %s must be a folder of root or of the service's account that "
            "no one else may change",
            Printable(folder).c_str());
        return false;
    }
    return true;
}

bool PipeServer::RemoveStaleSocket() const {
    struct stat st {};
    const std::string& path = m_settings.socketPath;
    // Nothing at the path is the normal case and counts as success; any other lstat error stops
    // the start.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode)) {
        LogLine("%s exists and is not a socket", Printable(path).c_str());
        return false;
    }
    // A socket that still answers belongs to a running service, which must keep it.
    UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    if (probe && FillAddress(path, address) &&
        ::connect(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        LogLine("another service already listens on %s", Printable(path).c_str());
        return false;
    }
    // bind refuses a path that exists, so the leftover file has to go first. ENOENT means it has
    // vanished meanwhile, which serves as well.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool PipeServer::Open() {
    if (!m_stop.Create() || !m_slots.Create()) {
        LogLine("cannot create the stop event: %s", std::strerror(errno));
        return false;
    }
    m_context.stopFd = m_stop.Descriptor();

    const std::string& path = m_settings.socketPath;
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        LogLine("the socket path %s is too long", Printable(path).c_str());
        return false;
    }
    // The folder is checked first, so that unlinking and binding happen only where other accounts
    // cannot swap the file.
    if (!PrepareSocketFolder() || !RemoveStaleSocket()) return false;

    // SOCK_SEQPACKET keeps message boundaries, so one receive takes one whole request.
    // SOCK_NONBLOCK keeps accept from blocking the loop when a client has gone between poll and
    // accept.
    m_listen.Reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!m_listen) {
        LogLine("cannot create the socket: %s", std::strerror(errno));
        return false;
    }
    // Every local account may connect; what it may ask for is checked per request.
    if (::bind(m_listen.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0666) != 0 || ::listen(m_listen.Get(), SOMAXCONN) != 0) {
        LogLine("cannot listen on %s: %s", Printable(path).c_str(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Device and inode identify this socket file, so that the end of PipeServerThread does not
        // remove one that another process has since put at the same path.
        m_socketDevice = st.st_dev;
        m_socketInode = st.st_ino;
    }
    LogLine("listening on %s", Printable(path).c_str());
    return true;
}

void PipeServer::Stop() noexcept {
    // The flag is set before the event, so a thread woken by the event already finds it set.
    m_stopping.store(true);
    m_stop.Signal();
}

void PipeServer::PipeServerThread() {
    while (!m_stop.IsSignalled()) {
        // At the cap the socket is not polled: new clients wait in the listen queue until a
        // worker ends.
        const bool room = m_slots.HasRoom();
        // poll skips an entry with descriptor -1 and reports no events for it, so without room
        // AcceptOne is not reached. The freed descriptor ends that wait, and the next round asks
        // HasRoom again.
        struct pollfd fds[3] = {{m_stop.Descriptor(), POLLIN, 0},
                                {m_slots.FreedDescriptor(), POLLIN, 0},
                                {room ? m_listen.Get() : -1, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            // The pause that follows polls the stop event alone, so a failure that persists does
            // not spin and a stop still cuts the pause short.
            LogLine("waiting for connections failed: %s", std::strerror(errno));
            ::poll(fds, 1, kAcceptBackOffMs);
            continue;
        }
        // The stop is looked at before the listening socket, so a client that arrives together
        // with it is not accepted.
        if (fds[0].revents || m_stopping.load()) break;
        if (fds[1].revents) m_slots.DrainFreed();
        if (fds[2].revents) AcceptOne();
    }
    m_listen.Reset();
    struct stat st {};
    const std::string& path = m_settings.socketPath;
    if (::lstat(path.c_str(), &st) == 0 && st.st_dev == m_socketDevice && st.st_ino == m_socketInode)
        ::unlink(path.c_str());
}

void PipeServer::AcceptOne() {
    UniqueFd connection(::accept4(m_listen.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED ||
            error == EPROTO)
            return;
        // The errors above concern a single attempt and need no pause. With others, such as
        // running out of descriptors, the client stays queued and the socket readable, so the loop
        // would spin without one.
        LogLine("accepting a connection failed: %s; retrying", std::strerror(error));
        struct pollfd stop = {m_stop.Descriptor(), POLLIN, 0};
        ::poll(&stop, 1, kAcceptBackOffMs);
        return;
    }
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // Without the uid the client can neither be counted against its cap nor checked, so it is
    // turned away.
    if (::getsockopt(connection.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        LogLine("cannot identify a client: %s; connection closed", std::strerror(errno));
        return;
    }
    const PeerCredentials peer{credentials.pid, credentials.uid, credentials.gid};
    // Once granted, the slot must be given back exactly once: by the worker's SlotHold, or below
    // when no thread starts. The refusals return without a reply, and connection closes as it goes
    // out of scope.
    switch (m_slots.Acquire(peer.uid)) {
        case WorkerSlots::Grant::Granted:
            break;
        case WorkerSlots::Grant::UserFull:
            LogLine("uid %u already has %u connections; connection from pid %d closed",
                    static_cast<unsigned>(peer.uid), m_settings.maxWorkersPerUser,
                    static_cast<int>(peer.pid));
            return;
        case WorkerSlots::Grant::Full:
            return;
    }
    const std::uint64_t serial = ++m_serial;
    try {
        // The worker is detached, so its shared pointer is what keeps the slots, budget and
        // context alive until it ends. This requires the server itself to be owned by a
        // shared_ptr.
        std::thread([self = shared_from_this(), fd = std::move(connection), peer, serial]() mutable {
            self->PipeClientThread(std::move(fd), peer, serial);
        }).detach();
    } catch (const std::system_error& e) {
        // PipeClientThread never ran, so no SlotHold exists to return the slot.
        m_slots.Release(peer.uid);
        LogLine("request %llu: no worker thread (%s); connection closed",
                static_cast<unsigned long long>(serial), e.what());
    }
}

void PipeServer::PipeClientThread(UniqueFd connection, PeerCredentials peer, std::uint64_t serial) {
    SlotHold hold(m_slots, peer.uid);
    const unsigned long long tag = serial;

    struct pollfd fds[2] = {{connection.Get(), POLLIN, 0}, {m_stop.Descriptor(), POLLIN, 0}};
    int ready;
    do {
        // An interrupted wait starts over with the full timeout.
        ready = ::poll(fds, 2, static_cast<int>(m_settings.readTimeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        if (ready == 0)
            LogLine("request %llu from uid %u: nothing sent within %lld ms; closed", tag,
                    static_cast<unsigned>(peer.uid), static_cast<long long>(m_settings.readTimeout.count()));
        return;
    }
    // When a request and the stop arrive together, the request is still read and gets the stopping
    // status below.
    if (fds[1].revents && !(fds[0].revents & POLLIN)) return;

    std::vector<char> buffer(kRequestBufferBytes, '\0');
    struct iovec part = {buffer.data(), buffer.size()};
    // recvmsg is used because its msg_flags tell whether the message was cut to fit the buffer; a
    // plain recv would return the shortened request as if it were whole.
    struct msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    ssize_t n;
    do {
        // MSG_DONTWAIT keeps the worker from blocking here, where the stop event could no longer
        // wake it.
        n = ::recvmsg(connection.Get(), &message, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // A failed or empty read gets no reply; so does a message longer than the buffer.
    if (n <= 0) return;
    if (message.msg_flags & MSG_TRUNC) {
        LogLine("request %llu from uid %u: longer than %zu bytes; closed", tag,
                static_cast<unsigned>(peer.uid), kRequestBufferBytes);
        return;
    }

    // A request that arrives as the service stops is answered as one in flight.
    std::uint32_t detail = kDetailStopping;
    // On a stop the handler is not called and detail goes out with its preset value; otherwise the
    // handler receives it by reference.
    const std::uint32_t status =
        m_stop.IsSignalled()
            ? kStatusStopping
            : HandleLaunchRequest(m_context,
                                  std::span<const char>(buffer.data(), static_cast<std::size_t>(n)), peer,
                                  serial, detail);
    const std::array<char, kReplyBytes> reply = FormatReply(status, detail);
    // Without MSG_NOSIGNAL, a client that has already left would raise SIGPIPE, which by default
    // ends the whole process.
    if (::send(connection.Get(), reply.data(), reply.size(), MSG_NOSIGNAL) < 0)
        LogLine("request %llu: the reply could not be sent: %s", tag, std::strerror(errno));
}

bool PipeServer::WaitForWorkers() {
    // Detached threads cannot be joined, so idle slots stand in for that. On false the remaining
    // workers keep running and still hold the server through their shared pointers.
    if (m_slots.WaitIdle(m_settings.stopWait)) return true;
    LogLine("%u workers still running after %lld ms", m_slots.Active(),
            static_cast<long long>(m_settings.stopWait.count()));
    return false;
}

}  // namespace updsvc
