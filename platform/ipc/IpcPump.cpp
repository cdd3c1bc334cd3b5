#include "platform/ipc/IpcPump.h"

#include <poll.h>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/ipc/IpcConnection.h"
#include "platform/ipc/IpcLog.h"
#include "platform/ipc/IpcServer.h"

namespace qz {
namespace {

struct Registry {
    std::vector<IpcConnection*> connections;
    std::vector<IpcServer*> servers;
};

Registry& ThisThread() {
    thread_local Registry registry;
    return registry;
}

template <typename T>
void Erase(std::vector<T*>& v, T* item) {
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

int PollTimeout(IpcPump::Clock::time_point deadline) {
    if (deadline == IpcPump::Clock::time_point::max()) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - IpcPump::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

}  // namespace

void IpcPump::Add(IpcConnection* connection) { ThisThread().connections.push_back(connection); }
void IpcPump::Remove(IpcConnection* connection) { Erase(ThisThread().connections, connection); }
void IpcPump::Add(IpcServer* server) { ThisThread().servers.push_back(server); }
void IpcPump::Remove(IpcServer* server) { Erase(ThisThread().servers, server); }

bool IpcPump::Run(const std::function<bool()>& done, Clock::time_point deadline, int extraFd, Serve serve) {
    std::vector<pollfd> fds;
    std::vector<QPointer<IpcConnection>> connections;
    std::vector<QPointer<IpcServer>> servers;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;

        // Handlers run below may open or close endpoints: take this round's set anew, and hold each
        // through a guard that notices when it is destroyed.
        const Registry& registry = ThisThread();
        fds.clear();
        connections.clear();
        servers.clear();
        for (IpcConnection* c : registry.connections) {
            if (!c->m_fd) continue;
            connections.emplace_back(c);
            // A connection that holds too much of what its peer sent is not read until the event loop
            // has delivered some of it; one with nothing to read or write is left out of the poll, or
            // a peer's hang-up would wake it at once, again and again.
            const short events =
                static_cast<short>((c->holdsTooMuch() ? 0 : POLLIN) | (c->hasPendingOutput() ? POLLOUT : 0));
            fds.push_back(pollfd{events != 0 ? c->m_fd.Get() : -1, events, 0});
        }
        for (IpcServer* s : registry.servers) {
            servers.emplace_back(s);
            fds.push_back(pollfd{s->m_listener.Get(), POLLIN, 0});
        }
        if (extraFd >= 0) fds.push_back(pollfd{extraFd, POLLIN, 0});

        int rc = ::poll(fds.data(), fds.size(), PollTimeout(deadline));
        if (rc < 0) {
            if (errno == EINTR) continue;
            qCCritical(lcQzIpc, "waiting on the endpoints failed: %s", std::strerror(errno));
            return done();
        }
        std::size_t i = 0;
        for (QPointer<IpcConnection>& c : connections) {
            const short revents = fds[i++].revents;
            if (!c || revents == 0) continue;
            if (revents & POLLOUT) c->writePending();
            if (c && (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) c->readAvailable();
        }
        for (QPointer<IpcServer>& s : servers) {
            const short revents = fds[i++].revents;
            if (s && revents != 0) s->acceptPending();
        }
        for (QPointer<IpcConnection>& c : connections) {
            if (!c || c->m_inbox.empty()) continue;
            if (serve == Serve::Sends)
                c->processInbox();
            else
                c->scheduleInbox();  // handled from the event loop, after this wait
        }
    }
}

bool IpcPump::WaitForReadable(int fd, std::chrono::milliseconds timeout) {
    auto readable = [fd] {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && p.revents != 0;
    };
    return Run(readable, DeadlineAfter(timeout), fd, Serve::Sends);
}

IpcPump::Clock::time_point IpcPump::DeadlineAfter(std::chrono::milliseconds timeout) {
    const Clock::time_point now = Clock::now();
    if (timeout.count() <= 0) return now;
    // Compared in milliseconds: converting a long time-out to the clock's unit would overflow too.
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    if (timeout >= room) return Clock::time_point::max();
    return now + timeout;
}

}  // namespace qz
