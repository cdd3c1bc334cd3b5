#pragma once
// A window's periodic timer as the animation scheduler sees it (the animator's timer, id 1 of a
// layered window). Periods below the platform's shortest period (kZebMinTimerPeriodMs) are raised
// to it, 0 included. Free of Qt, so schedulers can be tested with a timer of their own.
class ZebWindowTimer {
public:
    virtual ~ZebWindowTimer() = default;
    // (Re)starts the timer with the period.
    virtual void Start(int periodMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    // The period in effect (after clamping); 0 when stopped.
    virtual int GetPeriod() const = 0;
};

// A QZAnimator timer callback that drives the ZebWindowTimer given as its user data:
//   animator.SetTimerCallback(&ZebDriveWindowTimer, &timer);
// The animator stops the timer when it is destroyed, so the timer must outlive it (or the callback
// be cleared first).
void ZebDriveWindowTimer(int kind, int interval, void* windowTimer);
