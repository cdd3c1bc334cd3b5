#pragma once
// QZAnimator: the animation scheduler every layered window owns. It holds one reference to each of
// its animations and steps them from one window timer, whose period is the smallest interval any of
// them asks for; the timer is re-armed only when that smallest interval changes. The owner turns
// the timer on and off through the timer callback (kind kTimerStart with a period, or kTimerStop),
// and calls OnTimer on every expiry. With no animations the scheduler is idle and its timer off.
// Thread: user-interface thread only; animations step only from the owner's timer (or RunFor).
#include <functional>

#include "render/ZebAnimations.h"

class QZAnimator {
public:
    // kind kTimerStart: (re)start the timer with the period (0: the platform's shortest period);
    // kind kTimerStop: stop it.
    using TimerCallback = void (*)(int kind, int interval, void* userData);
    static constexpr int kTimerStart = 0;
    static constexpr int kTimerStop = 1;

    QZAnimator() = default;
    QZAnimator(const QZAnimator&) = delete;
    QZAnimator& operator=(const QZAnimator&) = delete;
    // Stops the timer; every animation still held gets OnFinish (not its done callback) unless it
    // was stopped from outside already, becomes inactive, gets OnRemove, loses its owner and is
    // released.
    ~QZAnimator();

    // Stores the callback; a running scheduler calls it at once so the new owner's timer starts.
    void SetTimerCallback(TimerCallback callback, void* userData);

    // Takes a reference, makes the animation active and unfinished, stamps the start and due ticks, arms the
    // timer (period 0 when idle, so the first tick comes at once and re-arms with the real interval) and
    // calls OnStart. An animation that a scheduler owns already is left alone: false.
    bool Add(QZAnimation* animation);
    // One tick with sweep; re-arms the timer when the smallest interval changed, stops it when the
    // list is empty.
    void OnTimer();
    // Recomputes the smallest interval after an animation changed its own.
    void UpdateInterval();
    // Runs the scheduler on the calling thread for ms milliseconds (the script's sleep): ticks while
    // animations are left and sleeps between ticks, never past the end. afterTick (when given) runs
    // after every tick, so the owner can draw what the tick changed.
    void RunFor(int ms, const std::function<void()>& afterTick = nullptr);

    bool IsRunning() const { return m_running; }
    // The period the timer was last started with; 0 when idle.
    int GetCurrentInterval() const { return m_currentInterval; }
    const QZAnimationList& GetAnimations() const { return m_animations; }

private:
    void CallTimer(int kind, int interval) const;
    void Rearm(int interval);
    // OnTimer's work; answers whether the scheduler is still running.
    bool Tick();

    TimerCallback m_timerCallback = nullptr;
    void* m_timerUserData = nullptr;
    QZAnimationList m_animations;  // one reference each, in the order added
    bool m_running = false;
    int m_currentInterval = 0;
    bool m_destroying = false;
};
