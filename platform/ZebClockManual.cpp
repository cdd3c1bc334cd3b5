/*
 * Sleeping moves the time and the counters first, so the hook already sees them updated.
 */
#include "platform/ZebClockManual.h"

void ZebClockManual::Advance(std::int64_t ms) {
    if (ms > 0) m_now.fetch_add(static_cast<ZebTick>(ms));
}

void ZebClockManual::SleepMs(std::int64_t ms) {
    Advance(ms);
    m_sleepCount.fetch_add(1);
    if (ms > 0) m_totalSlept.fetch_add(ms);
    if (m_hook) m_hook(ms);
}
