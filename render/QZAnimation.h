#pragma once
// QZAnimation: everything that moves, fades, slides, scrolls or blinks. An animation is asked at
// intervals to take one step, computed from the time since it started, until a step reports the
// end. It is reference counted (one reference at construction; the last Release deletes it) and
// runs either on the calling thread until it ends (Run, ZebRunAnimationsUntilDone) or on a window's
// scheduler (QZAnimator), which holds one reference while the animation is in its list.
//
// Times are ZebTick milliseconds of the process clock (platform/ZebClock.h), which never wrap.
// Thread: user-interface thread only; nothing here locks.
#include <climits>

#include "core/ZebElementAnimation.h"
#include "platform/ZebClock.h"

class QZAnimator;

class QZAnimation : public ZebElementAnimation {
public:
    using DoneCallback = void (*)(QZAnimation* animation, void* userData);

    QZAnimation();
    QZAnimation(const QZAnimation&) = delete;
    QZAnimation& operator=(const QZAnimation&) = delete;
    // Public so that an animation run synchronously can live on its caller's stack; one made for a
    // scheduler is ended by Release only.
    virtual ~QZAnimation() = default;

    // Milliseconds until the next step.
    virtual int Interval() const = 0;
    // Takes one step; false when the animation has ended.
    virtual bool Step() = 0;
    // Called once when the animation finishes (also when its scheduler is destroyed under it).
    virtual void OnFinish() {}
    // Called when a scheduler takes the animation.
    virtual void OnStart() {}
    // Called when a scheduler drops the animation it owned.
    virtual void OnRemove() {}

    void AddRef() final { ++m_refCount; }
    void Release() final;
    int GetRefCount() const { return m_refCount; }

    // Runs this animation on the calling thread to its end, sleeping between steps (at least the
    // platform's shortest timer period, so a fake clock always moves on). Adds and drops no
    // reference. Returns the finished flag: always true.
    bool Run();
    // The next step is due one interval from now; the scheduler, if any, re-arms its timer.
    void Reschedule();

    // The finishing sequence of a stepper: finished flag, OnFinish, then the done callback. A tick
    // sets the flag as soon as the step reports the end and runs the hooks afterwards.
    void Finish() {
        MarkFinished();
        RunFinishHooks();
    }
    void MarkFinished() { m_finished = true; }
    // A scheduler that takes the animation starts it afresh: active and not finished.
    void ClearFinished() { m_finished = false; }
    void RunFinishHooks();

    QZAnimator* GetOwner() const { return m_owner; }
    void SetOwner(QZAnimator* owner) { m_owner = owner; }
    ZebTick GetDueTick() const { return m_dueTick; }
    void SetDueTick(ZebTick tick) { m_dueTick = tick; }
    // An inactive animation is dropped by its scheduler at the next tick, without OnFinish. An owner
    // that stops a scheduled animation clears this flag and releases its own reference.
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    bool IsFinished() const { return m_finished; }
    // When the animation started: set at construction and again when it is run or scheduled.
    ZebTick GetStartTick() const { return m_startTick; }
    void SetStartTick(ZebTick tick) { m_startTick = tick; }
    void SetDoneCallback(DoneCallback callback, void* userData) {
        m_doneCallback = callback;
        m_doneUserData = userData;
    }

private:
    QZAnimator* m_owner = nullptr;
    ZebTick m_dueTick = 0;  // 0: the first step is due at once
    int m_refCount = 1;
    bool m_active = true;
    bool m_finished = false;
    ZebTick m_startTick;
    DoneCallback m_doneCallback = nullptr;
    void* m_doneUserData = nullptr;
};
