#include "render/QZAnimation.h"

#include <algorithm>

#include "render/QZAnimator.h"

QZAnimation::QZAnimation() : startTick_(ZebNowMs()) {}

void QZAnimation::Release() {
    if (--refCount_ == 0) delete this;
}

void QZAnimation::RunFinishHooks() {
    OnFinish();
    if (doneCallback_) doneCallback_(this, doneUserData_);
}

bool QZAnimation::Run() {
    startTick_ = ZebNowMs();
    while (!finished_) {
        const ZebTick now = ZebNowMs();
        if (now >= dueTick_) {
            if (Step()) {
                dueTick_ = now + static_cast<ZebTick>(std::max(Interval(), 0));
            } else {
                Finish();
                active_ = false;
            }
        }
        if (!finished_) ZebSleepMs(std::max(Interval(), kZebMinTimerPeriodMs));
    }
    return finished_;
}

void QZAnimation::Reschedule() {
    dueTick_ = ZebNowMs() + static_cast<ZebTick>(std::max(Interval(), 0));
    if (owner_) owner_->UpdateInterval();
}
