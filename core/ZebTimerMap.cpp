/*
 * Keeps borrowed element pointers by timer id in one map built on first use; inserting an id again
 * replaces its element.
 */
#include "core/ZebTimerMap.h"

ZebTimerMap& ZebTimerMap::Instance() {
    static ZebTimerMap map;
    return map;
}

void ZebTimerMap::Insert(unsigned timerId, ZebObjTimer* timer) { m_timers[timerId] = timer; }

void ZebTimerMap::Remove(unsigned timerId) { m_timers.erase(timerId); }

ZebObjTimer* ZebTimerMap::Find(unsigned timerId) const {
    auto found = m_timers.find(timerId);
    return found != m_timers.end() ? found->second : nullptr;
}
