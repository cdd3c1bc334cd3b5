#include "render/ZebQtTimerService.h"

#include <QTimer>

struct ZebQtTimerService::Entry {
    // Released to the event loop's deleteLater when killed, since the kill may come from its own tick.
    std::unique_ptr<QTimer> timer;
    Callback callback;
};

ZebQtTimerService::ZebQtTimerService() = default;

// The service dies outside its callbacks, so its remaining timers may go at once.
ZebQtTimerService::~ZebQtTimerService() = default;

unsigned ZebQtTimerService::SetTimer(int periodMs, Callback callback) {
    if (!callback) return 0;
    const unsigned id = m_nextId++;
    if (m_nextId == 0) m_nextId = 1;  // ids are never 0; 2^32 timers in one process is out of reach
    auto entry = std::make_unique<Entry>();
    entry->callback = std::move(callback);
    entry->timer = std::make_unique<QTimer>();
    entry->timer->setTimerType(Qt::PreciseTimer);
    entry->timer->setInterval(ClampPeriod(periodMs));
    QObject::connect(entry->timer.get(), &QTimer::timeout, [this, id]() {
        auto it = m_timers.find(id);
        if (it == m_timers.end()) return;
        // The callback may kill this very timer, which drops the entry: run a copy.
        Callback callback = it->second->callback;
        callback(id);
    });
    entry->timer->start();
    m_timers.emplace(id, std::move(entry));
    return id;
}

void ZebQtTimerService::KillTimer(unsigned timerId) {
    auto it = m_timers.find(timerId);
    if (it == m_timers.end()) return;
    it->second->timer->stop();
    it->second->timer.release()->deleteLater();
    m_timers.erase(it);
}
