/*
 * Drives a tick function from a precise repeating QTimer, with the period clamped before it
 * starts; an empty function makes ticks do nothing.
 */
#include "render/ZebQtWindowTimer.h"

#include "platform/ZebClock.h"

ZebQtWindowTimer::ZebQtWindowTimer(std::function<void()> onTick) : m_onTick(std::move(onTick)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_onTick) m_onTick();
    });
}

ZebQtWindowTimer::~ZebQtWindowTimer() { m_timer.stop(); }

void ZebQtWindowTimer::Start(int periodMs) { m_timer.start(ZebClampTimerPeriod(periodMs)); }

void ZebQtWindowTimer::Stop() { m_timer.stop(); }

bool ZebQtWindowTimer::IsActive() const { return m_timer.isActive(); }

// The period in force after clamping, 0 when stopped.
int ZebQtWindowTimer::GetPeriod() const { return m_timer.isActive() ? m_timer.interval() : 0; }
