#include "render/ZebQtWindowTimer.h"

#include "platform/ZebClock.h"

ZebQtWindowTimer::ZebQtWindowTimer(std::function<void()> onTick) : onTick_(std::move(onTick)) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTick_) onTick_();
    });
}

ZebQtWindowTimer::~ZebQtWindowTimer() { timer_.stop(); }

void ZebQtWindowTimer::Start(int periodMs) { timer_.start(ZebClampTimerPeriod(periodMs)); }

void ZebQtWindowTimer::Stop() { timer_.stop(); }

bool ZebQtWindowTimer::IsActive() const { return timer_.isActive(); }

int ZebQtWindowTimer::GetPeriod() const { return timer_.isActive() ? timer_.interval() : 0; }
