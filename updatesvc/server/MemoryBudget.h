#pragma once
// MemoryBudget: how many bytes the sealed copies of program files hold in memory at once, in all
// and per user, against the service's budget, so that no local user can pin the machine's memory
// with requests for large (or sparse) files. A request's bytes stay held until it has been
// answered, since a started program runs from its copy. Root's copies count towards the total
// only. Used by every connection worker.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "updatesvc/sig/VerifiedProgram.h"

namespace updsvc {

class MemoryBudget {
public:
    enum class Grant { Granted, UserFull, Full };

    MemoryBudget(std::uint64_t maxTotal, std::uint64_t maxPerUser)
        : m_maxTotal(maxTotal), m_maxPerUser(maxPerUser) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Adds `bytes` to what `uid` holds, when the caps allow it.
    Grant Reserve(uid_t uid, std::uint64_t bytes);
    void Release(uid_t uid, std::uint64_t bytes);
    std::uint64_t Held() const;
    std::uint64_t HeldBy(uid_t uid) const;
    std::uint64_t MaxTotal() const noexcept { return m_maxTotal; }
    std::uint64_t MaxPerUser() const noexcept { return m_maxPerUser; }

    // One request's share: raised as its copy grows, given back when the hold goes.
    class Hold final : public CopyAllowance {
    public:
        Hold(MemoryBudget& budget, uid_t uid) : m_budget(budget), m_uid(uid) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { m_budget.Release(m_uid, m_bytes); }

        bool Reserve(std::uint64_t bytes) override;
        std::uint64_t Bytes() const noexcept { return m_bytes; }
        // After a refused Reserve: which cap refused it, and the total the copy asked for.
        Grant Refusal() const noexcept { return m_refusal; }
        std::uint64_t Wanted() const noexcept { return m_wanted; }

    private:
        MemoryBudget& m_budget;
        const uid_t m_uid;
        std::uint64_t m_bytes = 0;
        std::uint64_t m_wanted = 0;
        Grant m_refusal = Grant::Granted;
    };

private:
    const std::uint64_t m_maxTotal;
    const std::uint64_t m_maxPerUser;
    mutable std::mutex m_mutex;
    std::uint64_t m_total = 0;
    std::map<uid_t, std::uint64_t> m_perUser;
};

}  // namespace updsvc
