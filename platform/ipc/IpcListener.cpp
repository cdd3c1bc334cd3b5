/*
 * Claims an endpoint by locking a file, and only then replaces its socket and listens. Claim moves
 * the lock and the listening socket into the object it returns, so the endpoint stays held for
 * that object's lifetime. IsClaimed tests the same lock without taking it. AcceptPending takes
 * waiting connections, screens each by user and by the host's connection count, and passes the
 * rest to the host.
 */
#include "platform/ipc/IpcListener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ipc/IpcLog.h"
#include "platform/ipc/IpcPump.h"

namespace qz {
namespace {

// The lock is an open-file-description lock: it belongs to the descriptor, not to the process, so it
// conflicts even inside one process, can be tested without taking it, and goes away with the
// descriptor (also when the holder dies).
struct flock WholeFile(short type) {
    // Zero start and length with SEEK_SET cover the whole file however long it is, and
    // open-file-description locks require the zeroed l_pid.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

}  // namespace

std::unique_ptr<IpcListener> IpcListener::Claim(const IpcEndpointName& name, ClaimStatus* status) {
    *status = ClaimStatus::Failed;
    if (!name.IsValid()) {
        IpcLogWarning("cannot claim %s: not a valid endpoint name", name.Describe().c_str());
        return nullptr;
    }
    std::optional<IpcRuntimeDir> dir = IpcRuntimeDir::Open();
    if (!dir) return nullptr;

    // The file may be left from an earlier run. Its existence means nothing, only the lock on it
    // does, so it is opened without O_EXCL and is not deleted when the endpoint is given up.
    ZebUniqueFd lock(
        ::openat(dir->Fd(), name.LockFileName().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat st {};
    if (!lock || ::fstat(lock.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        IpcLogWarning("cannot claim %s: its lock file in %s cannot be used", name.Describe().c_str(),
                      dir->Path().c_str());
        return nullptr;
    }
    struct flock exclusive = WholeFile(F_WRLCK);
    if (::fcntl(lock.Get(), F_OFD_SETLK, &exclusive) != 0) {
        if (errno == EAGAIN || errno == EACCES) {
            IpcLogInfo("%s is held by another process", name.Describe().c_str());
            *status = ClaimStatus::HeldByAnother;
        } else {
            IpcLogWarning("cannot claim %s: lock failed: %s", name.Describe().c_str(), std::strerror(errno));
        }
        return nullptr;
    }

    // Holding the lock, any socket by that name is a leftover of a process that has ended.
    const std::string socketName = name.SocketFileName();
    // A socket file outlives its process, and bind fails with EADDRINUSE while the name exists.
    // ENOENT just means there was nothing to remove.
    if (::unlinkat(dir->Fd(), socketName.c_str(), 0) != 0 && errno != ENOENT) {
        IpcLogWarning("cannot claim %s: the old socket cannot be removed: %s", name.Describe().c_str(),
                      std::strerror(errno));
        return nullptr;
    }
    const std::optional<sockaddr_un> address = dir->SocketAddress(socketName);
    if (!address) return nullptr;
    ZebUniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener ||
        ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(listener.Get(), 64) != 0) {
        IpcLogWarning("cannot claim %s: cannot listen: %s", name.Describe().c_str(), std::strerror(errno));
        return nullptr;
    }
    *status = ClaimStatus::Claimed;
    return std::unique_ptr<IpcListener>(
        new IpcListener(std::move(*dir), name, std::move(lock), std::move(listener)));
}

bool IpcListener::IsClaimed(const IpcEndpointName& name) {
    std::optional<IpcRuntimeDir> dir = IpcRuntimeDir::Open();
    return dir && name.IsValid() && IsClaimed(*dir, name);
}

bool IpcListener::IsClaimed(const IpcRuntimeDir& dir, const IpcEndpointName& name) {
    // Without O_CREAT a probe leaves no file behind, and a missing lock file counts as not
    // claimed.
    ZebUniqueFd lock(::openat(dir.Fd(), name.LockFileName().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!lock) return false;
    struct flock probe = WholeFile(F_WRLCK);
    if (::fcntl(lock.Get(), F_OFD_GETLK, &probe) != 0) return false;
    // F_OFD_GETLK overwrites the probe with a conflicting lock if there is one, and otherwise sets
    // l_type to F_UNLCK.
    return probe.l_type != F_UNLCK;
}

IpcListener::IpcListener(IpcRuntimeDir dir, IpcEndpointName name, ZebUniqueFd lock, ZebUniqueFd listener)
    : m_dir(std::move(dir)),
      m_name(std::move(name)),
      m_lock(std::move(lock)),
      m_listener(std::move(listener)) {
    IpcPump::Add(this);
}

// The name is removed before the lock is released. In the reverse order a new holder could bind
// its socket in between and have it deleted here.
IpcListener::~IpcListener() {
    ::unlinkat(m_dir.Fd(), m_name.SocketFileName().c_str(), 0);  // ours: the lock is still held
    m_listener.Reset();
    IpcPump::Remove(this);
    m_lock.Reset();  // gives the endpoint up
}

void IpcListener::AcceptPending() {
    if (m_host == nullptr) return;
    // Refused and failed rounds count towards the 64 too, so a flood of connections cannot keep
    // the thread here. Whatever still waits leaves the socket readable for a later call.
    for (int i = 0; i < 64; ++i) {
        IpcPeerSocket socket;
        socket.fd.Reset(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!socket.fd) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                IpcLogWarning("%s: accept failed: %s", m_name.Describe().c_str(), std::strerror(errno));
            return;
        }
        socklen_t length = sizeof socket.peer;
        if (::getsockopt(socket.fd.Get(), SOL_SOCKET, SO_PEERCRED, &socket.peer, &length) != 0) {
            IpcLogWarning("%s: a connection without peer credentials was refused", m_name.Describe().c_str());
            continue;
        }
        if (socket.peer.uid != ::geteuid()) {
            IpcLogWarning("%s: refused process %d of user %u", m_name.Describe().c_str(), socket.peer.pid,
                          unsigned(socket.peer.uid));
            continue;
        }
        // Read afresh for each socket, because Accepted may have raised it: at 1023 a peer is
        // still taken, at 1024 it is turned away.
        const std::size_t count = m_host->ConnectionCount();
        if (count >= kMaxConnections) {
            IpcLogWarning("%s: refused process %d: %zu connections are open", m_name.Describe().c_str(),
                          socket.peer.pid, count);
            continue;
        }
        m_host->Accepted(std::move(socket));
    }
}

}  // namespace qz
