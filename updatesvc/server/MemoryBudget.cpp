/*
 * Counts reserved bytes in all and per user other than root, with one mutex over both counts. The
 * caps are checked and the counts raised under the same lock, so two workers cannot both take the
 * last free bytes.
 */
#include "updatesvc/server/MemoryBudget.h"

namespace updsvc {

MemoryBudget::Grant MemoryBudget::Reserve(uid_t uid, std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The user's own share first: that refusal is the one the user can do something about.
    std::uint64_t mine = 0;
    if (uid != 0) {
        auto it = m_perUser.find(uid);
        if (it != m_perUser.end()) mine = it->second;
        // Subtracting from the cap avoids the overflow that mine + bytes could have. With a cap of
        // 100 and 70 held, 30 passes and 31 is refused.
        if (bytes > m_maxPerUser - mine) return Grant::UserFull;
    }
    if (bytes > m_maxTotal - m_total) return Grant::Full;
    if (uid != 0) m_perUser[uid] = mine + bytes;
    m_total += bytes;
    return Grant::Granted;
}

void MemoryBudget::Release(uid_t uid, std::uint64_t bytes) {
    if (bytes == 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clamped at zero, since an unsigned wrap would spoil later cap checks.
    m_total -= bytes < m_total ? bytes : m_total;
    if (uid == 0) return;
    auto it = m_perUser.find(uid);
    if (it == m_perUser.end()) return;
    if (it->second <= bytes)
        m_perUser.erase(it);
    else
        it->second -= bytes;
}

std::uint64_t MemoryBudget::Held() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_total;
}

std::uint64_t MemoryBudget::HeldBy(uid_t uid) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_perUser.find(uid);
    return it == m_perUser.end() ? 0 : it->second;
}

bool MemoryBudget::Hold::Reserve(std::uint64_t bytes) {
    if (bytes <= m_bytes) return true;
    // The argument is the copy's new total: after 10, asking for 25 reserves 15 more.
    const Grant grant = m_budget.Reserve(m_uid, bytes - m_bytes);
    if (grant != Grant::Granted) {
        m_refusal = grant;
        m_wanted = bytes;
        return false;
    }
    m_bytes = bytes;
    return true;
}

}  // namespace updsvc
