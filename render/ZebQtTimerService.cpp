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
    const unsigned id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;  // ids are never 0; 2^32 timers in one process is out of reach
    auto entry = std::make_unique<Entry>();
    entry->callback = std::move(callback);
    entry->timer = std::make_unique<QTimer>();
    entry->timer->setTimerType(Qt::PreciseTimer);
    entry->timer->setInterval(ClampPeriod(periodMs));
    QObject::connect(entry->timer.get(), &QTimer::timeout, [this, id]() {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        // The callback may kill this very timer, which drops the entry: run a copy.
        Callback callback = it->second->callback;
        callback(id);
    });
    entry->timer->start();
    timers_.emplace(id, std::move(entry));
    return id;
}

void ZebQtTimerService::KillTimer(unsigned timerId) {
    auto it = timers_.find(timerId);
    if (it == timers_.end()) return;
    it->second->timer->stop();
    it->second->timer.release()->deleteLater();
    timers_.erase(it);
}
