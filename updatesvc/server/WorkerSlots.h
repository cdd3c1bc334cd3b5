#pragma once
// WorkerSlots: how many connection workers run, in all and per user, against the service's caps,
// so no local user can tie up the service with idle connections. Root's connections count
// towards the total only. A freed slot makes FreedDescriptor readable, which wakes the server
// when it had stopped accepting at the cap. Used by the server thread and every worker.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "updatesvc/util/UniqueFd.h"

namespace updsvc {

class WorkerSlots {
public:
    enum class Grant { Granted, UserFull, Full };

    WorkerSlots(unsigned maxTotal, unsigned maxPerUser) : m_maxTotal(maxTotal), m_maxPerUser(maxPerUser) {}

    // False (errno set) when the wake-up descriptor cannot be made.
    bool Create();

    bool HasRoom() const;
    Grant Acquire(uid_t uid);
    void Release(uid_t uid);
    unsigned Active() const;
    // Waits until no worker runs or `limit` has passed; true when none runs.
    bool WaitIdle(std::chrono::milliseconds limit);

    int FreedDescriptor() const noexcept { return m_freed.Get(); }
    void DrainFreed() noexcept;

private:
    const unsigned m_maxTotal;
    const unsigned m_maxPerUser;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    unsigned m_total = 0;
    std::map<uid_t, unsigned> m_perUser;
    UniqueFd m_freed;
};

}  // namespace updsvc
