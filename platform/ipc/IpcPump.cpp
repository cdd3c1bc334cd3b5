#include "platform/ipc/IpcPump.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ipc/IpcChannel.h"
#include "platform/ipc/IpcListener.h"
#include "platform/ipc/IpcLog.h"

namespace qz {
namespace {

struct Registry {
    std::vector<IpcChannel*> channels;
    std::vector<IpcListener*> listeners;
};

// One endpoint of this round's poll, and a way to notice that a handler has destroyed it meanwhile.
template <typename T>
struct Watched {
    T* endpoint;
    std::weak_ptr<char> alive;
    T* operator->() const { return endpoint; }
    explicit operator bool() const { return !alive.expired(); }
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

void IpcPump::Add(IpcChannel* channel) { ThisThread().channels.push_back(channel); }
void IpcPump::Remove(IpcChannel* channel) { Erase(ThisThread().channels, channel); }
void IpcPump::Add(IpcListener* listener) { ThisThread().listeners.push_back(listener); }
void IpcPump::Remove(IpcListener* listener) { Erase(ThisThread().listeners, listener); }

bool IpcPump::Run(const std::function<bool()>& done, Clock::time_point deadline, int extraFd, Serve serve) {
    std::vector<pollfd> fds;
    std::vector<Watched<IpcChannel>> channels;
    std::vector<Watched<IpcListener>> listeners;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;

        // Handlers run below may open or close endpoints: take this round's set anew, and hold each
        // through a guard that notices when it is destroyed.
        const Registry& registry = ThisThread();
        fds.clear();
        channels.clear();
        listeners.clear();
        for (IpcChannel* c : registry.channels) {
            if (!c->m_fd) continue;
            channels.push_back({c, c->m_life});
            // A channel that holds too much of what its peer sent is not read until the event loop
            // has delivered some of it; one with nothing to read or write is left out of the poll, or
            // a peer's hang-up would wake it at once, again and again.
            const short events =
                static_cast<short>((c->HoldsTooMuch() ? 0 : POLLIN) | (c->HasPendingOutput() ? POLLOUT : 0));
            fds.push_back(pollfd{events != 0 ? c->m_fd.Get() : -1, events, 0});
        }
        for (IpcListener* l : registry.listeners) {
            listeners.push_back({l, l->m_life});
            fds.push_back(pollfd{l->m_listener.Get(), POLLIN, 0});
        }
        if (extraFd >= 0) fds.push_back(pollfd{extraFd, POLLIN, 0});

        int rc = ::poll(fds.data(), fds.size(), PollTimeout(deadline));
        if (rc < 0) {
            if (errno == EINTR) continue;
            IpcLogCritical("waiting on the endpoints failed: %s", std::strerror(errno));
            return done();
        }
        std::size_t i = 0;
        for (const Watched<IpcChannel>& c : channels) {
            const short revents = fds[i++].revents;
            if (!c || revents == 0) continue;
            if (revents & POLLOUT) c->WritePending();
            if (c && (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) c->ReadAvailable();
        }
        for (const Watched<IpcListener>& l : listeners) {
            const short revents = fds[i++].revents;
            if (l && revents != 0) l->AcceptPending();
        }
        for (const Watched<IpcChannel>& c : channels) {
            if (!c || c->m_inbox.empty()) continue;
            if (serve == Serve::Sends)
                c->ProcessInbox();
            else
                c->ScheduleInbox();  // handled from the event loop, after this wait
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
