/*
 * Keeps at most one system timer for an element and routes its ticks back through a map from timer
 * id to element. Start and Kill change the service, the map and m_timerId together, so a tick
 * whose id has left the map finds no element and does nothing.
 */
#include "core/ZebObjTimer.h"

#include "core/ZebActionRunner.h"
#include "core/ZebTimerMap.h"
#include "core/ZebTimerService.h"

ZebObjTimer::~ZebObjTimer() { Kill(); }

void ZebObjTimer::SetInterval(double seconds) {
    if (seconds == m_interval) return;
    m_interval = seconds;
    if (!m_ticking) return;
    Kill();
    if (m_interval > 0.0) Start();
}

void ZebObjTimer::SetTicking(bool ticking) {
    if (ticking == m_ticking) return;
    m_ticking = ticking;
    if (m_ticking && m_interval > 0.0) {
        Start();
    } else {
        // Also reached when ticking is turned on without a positive interval. m_ticking stays
        // true, so a later SetInterval above 0 starts the timer.
        Kill();
    }
}

void ZebObjTimer::Reset() {
    if (!m_ticking) return;
    Kill();
    if (m_interval > 0.0) Start();
}

void ZebObjTimer::Start() {
    Kill();
    const int period = ZebTimerService::PeriodFromSeconds(m_interval);
    m_timerId = ZebGetTimerService().SetTimer(period, &ZebObjTimerProc);
    // An id of 0 stands for no timer, so it never enters the map.
    if (m_timerId != 0) ZebTimerMap::Instance().Insert(m_timerId, this);
}

void ZebObjTimer::Kill() {
    if (m_timerId == 0) return;
    ZebGetTimerService().KillTimer(m_timerId);
    ZebTimerMap::Instance().Remove(m_timerId);
    m_timerId = 0;
}

void ZebObjTimerProc(unsigned timerId) {
    ZebObjTimer* timer = ZebTimerMap::Instance().Find(timerId);
    if (!timer) return;
    // The run may stop or delete this timer, so the element is not touched after it.
    const ZebAction action = timer->GetAction("onTimerFired");
    if (!action.IsRunnable()) return;
    static constexpr char kLabel[] = "Timer/onTimerFired";
    if (!ZebGetActionRunner().RunAction(action, nullptr, kLabel, false)) ZebLogFailedRun(kLabel);
}
