#pragma once
// ZebTimerMap: the process's map from a running system timer's id to its timer element, filled
// when a timer element starts its system timer and emptied of it when that timer is killed. The
// one shared tick callback finds its element here, so a tick that arrives for a timer already
// killed or deleted finds nothing.
// Thread: the user-interface thread.
#include <cstddef>
#include <map>

class ZebObjTimer;

class ZebTimerMap {
public:
    // The process's map.
    static ZebTimerMap& Instance();

    void Insert(unsigned timerId, ZebObjTimer* timer);
    void Remove(unsigned timerId);
    // The element of a running timer, or null.
    ZebObjTimer* Find(unsigned timerId) const;
    std::size_t GetCount() const noexcept { return m_timers.size(); }

private:
    std::map<unsigned, ZebObjTimer*> m_timers;
};
