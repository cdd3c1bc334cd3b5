#pragma once
// The process's thread timers on the Qt event loop: the implementation of ZebTimerService that the
// application installs at start-up. Each timer is a precise repeating QTimer owned by the service;
// ticks arrive from the event loop of the user-interface thread (nested loops included). A callback
// may kill or start timers, its own included: a killed timer is stopped at once and deleted later
// by the event loop, so nothing is destroyed under the tick that runs.
// Thread: the user-interface thread only.
#include <QObject>
#include <map>
#include <memory>

#include "core/ZebTimerService.h"

class QTimer;

class ZebQtTimerService final : public ZebTimerService {
public:
    ZebQtTimerService();
    ~ZebQtTimerService() override;
    ZebQtTimerService(const ZebQtTimerService&) = delete;
    ZebQtTimerService& operator=(const ZebQtTimerService&) = delete;

    unsigned SetTimer(int periodMs, Callback callback) override;
    void KillTimer(unsigned timerId) override;

    // Timers running now.
    size_t GetCount() const noexcept { return m_timers.size(); }

private:
    struct Entry;
    std::map<unsigned, std::unique_ptr<Entry>> m_timers;
    unsigned m_nextId = 1;
};
