#include "render/QZAnimator.h"

#include <algorithm>

QZAnimator::~QZAnimator() {
    destroying_ = true;
    CallTimer(kTimerStop, 0);
    QZAnimationList held;
    held.swap(animations_);
    for (QZAnimation* animation : held) {
        // One stopped from outside (a script's kill) is dropped without finishing, exactly as the next
        // tick would have dropped it: its done function must not run.
        if (animation->IsActive()) animation->OnFinish();
        animation->SetActive(false);
        // The scheduler drops what it owned, so hooks that pair with OnStart (a script animation
        // unrooting its object) run here too; otherwise such an animation could never be freed.
        animation->OnRemove();
        animation->SetOwner(nullptr);
        animation->Release();
    }
}

void QZAnimator::CallTimer(int kind, int interval) const {
    if (timerCallback_) timerCallback_(kind, interval, timerUserData_);
}

void QZAnimator::Rearm(int interval) {
    if (interval == currentInterval_) return;
    currentInterval_ = interval;
    CallTimer(kTimerStop, 0);
    CallTimer(kTimerStart, interval);
}

void QZAnimator::SetTimerCallback(TimerCallback callback, void* userData) {
    timerCallback_ = callback;
    timerUserData_ = userData;
    if (running_ && timerCallback_) CallTimer(kTimerStart, currentInterval_);
}

bool QZAnimator::Add(QZAnimation* animation) {
    if (!animation || animation->GetOwner() || destroying_) return false;
    const ZebTick now = ZebNowMs();
    // A finished or stopped animation can be started again.
    animation->SetActive(true);
    animation->ClearFinished();
    animation->AddRef();
    animations_.push_back(animation);
    animation->SetOwner(this);
    animation->SetStartTick(now);
    animation->SetDueTick(now + static_cast<ZebTick>(std::max(animation->Interval(), 0)));
    if (running_) {
        Rearm(ZebMinAnimationInterval(animations_));
    } else {
        currentInterval_ = 0;
        CallTimer(kTimerStart, 0);
        running_ = true;
    }
    animation->OnStart();
    return true;
}

bool QZAnimator::Tick() {
    int interval = 0;
    if (ZebStepAnimations(animations_, interval, true)) {
        Rearm(interval);
        return true;
    }
    running_ = false;
    currentInterval_ = 0;
    CallTimer(kTimerStop, 0);
    return false;
}

void QZAnimator::OnTimer() { Tick(); }

void QZAnimator::UpdateInterval() {
    if (!running_) {
        currentInterval_ = 0;
        return;
    }
    if (!animations_.empty()) Rearm(ZebMinAnimationInterval(animations_));
}

void QZAnimator::RunFor(int ms) {
    const ZebTick end = ZebNowMs() + static_cast<ZebTick>(std::max(ms, 0));
    for (ZebTick now = ZebNowMs(); now < end; now = ZebNowMs()) {
        ZebTick pause = end - now;
        if (running_ && Tick()) {
            pause = static_cast<ZebTick>(std::max(currentInterval_, kZebMinTimerPeriodMs));
        }
        // A tick takes time too: never sleep past the end.
        now = ZebNowMs();
        if (now >= end) break;
        ZebSleepMs(static_cast<std::int64_t>(std::min(pause, end - now)));
    }
}
