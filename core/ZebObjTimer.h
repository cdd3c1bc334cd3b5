#pragma once
// ZebObjTimer: a timer element. While it ticks with a positive interval it holds one system
// timer of the process's timer service and fires its "onTimerFired" action on every tick. Every
// start takes a new system timer, so changing the interval or resetting restarts the period now.
// Owned by its script object; destruction stops the timer.
// Thread: the user-interface thread; ticks arrive there.
#include "core/ZebObject.h"

class ZebObjTimer : public ZebObject {
public:
    ZebObjTimer() = default;
    ~ZebObjTimer() override;

    // Seconds between ticks. Changing it restarts a ticking timer (none when it is not above 0).
    double GetInterval() const noexcept { return m_interval; }
    void SetInterval(double seconds);
    // True with an interval above 0 starts the system timer; false stops it.
    bool GetTicking() const noexcept { return m_ticking; }
    void SetTicking(bool ticking);
    // When ticking, restarts the system timer so the period begins now.
    void Reset();

    // The running system timer's id, 0 when none runs.
    unsigned GetTimerId() const noexcept { return m_timerId; }

private:
    // Starts a new system timer of the current interval, replacing a running one.
    void Start();
    void Kill();

    unsigned m_timerId = 0;
    double m_interval = 0.0;
    bool m_ticking = false;
};

// The system timer callback shared by all timer elements: fires the "onTimerFired" action of the
// element that owns the id (nothing for an unknown id or an action without script or function).
void ZebObjTimerProc(unsigned timerId);
