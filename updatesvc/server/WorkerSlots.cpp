/*
 * Counts running workers under one mutex and reports freed slots through an eventfd. Each Granted
 * from Acquire needs one Release with the same uid; the refusals need none.
 */
#include "updatesvc/server/WorkerSlots.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace updsvc {

bool WorkerSlots::Create() {
    m_freed.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    return m_freed.IsOpen();
}

bool WorkerSlots::HasRoom() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_total < m_maxTotal;
}

WorkerSlots::Grant WorkerSlots::Acquire(uid_t uid) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The total is tested first and nothing is counted on a refusal. With caps of 64 and 8, a
    // user's ninth connection gets UserFull while other users are still served.
    if (m_total >= m_maxTotal) return Grant::Full;
    if (uid != 0) {
        unsigned& mine = m_perUser[uid];
        if (mine >= m_maxPerUser) return Grant::UserFull;
        ++mine;
    }
    ++m_total;
    return Grant::Granted;
}

void WorkerSlots::Release(uid_t uid) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_total > 0) --m_total;
        if (uid != 0) {
            auto it = m_perUser.find(uid);
            // Dropping a count that reaches zero keeps the map down to users with running workers.
            if (it != m_perUser.end() && --it->second == 0) m_perUser.erase(it);
        }
        if (m_total == 0) m_idle.notify_all();
    }
    const std::uint64_t one = 1;
    while (::write(m_freed.Get(), &one, sizeof one) < 0 && errno == EINTR) {}
}

unsigned WorkerSlots::Active() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_total;
}

bool WorkerSlots::WaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, limit, [this] { return m_total == 0; });
}

void WorkerSlots::DrainFreed() noexcept {
    std::uint64_t count = 0;
    // One read resets the eventfd counter to zero, however many releases added to it; with nothing
    // pending it returns at once.
    while (::read(m_freed.Get(), &count, sizeof count) < 0 && errno == EINTR) {}
}

}  // namespace updsvc
