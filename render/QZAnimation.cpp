/*
 * Drives an animation on the calling thread by alternating steps and sleeps until a step reports
 * the end, and keeps the finishing order and due tick that scheduled animations share.
 */
#include "render/QZAnimation.h"

#include <algorithm>

#include "render/QZAnimator.h"

QZAnimation::QZAnimation() : m_startTick(ZebNowMs()) {}

void QZAnimation::Release() {
    if (--m_refCount == 0) delete this;
}

void QZAnimation::RunFinishHooks() {
    OnFinish();
    if (m_doneCallback) m_doneCallback(this, m_doneUserData);
}

bool QZAnimation::Run() {
    m_startTick = ZebNowMs();
    while (!m_finished) {
        const ZebTick now = ZebNowMs();
        if (now >= m_dueTick) {
            if (Step()) {
                // Counted from before the step, while the sleep below starts after it: with
                // interval 40, a 15 ms step begun at 1000 is due again at 1040 but resumes no
                // earlier than 1055.
                m_dueTick = now + static_cast<ZebTick>(std::max(Interval(), 0));
            } else {
                Finish();
                m_active = false;
            }
        }
        if (!m_finished) ZebSleepMs(std::max(Interval(), kZebMinTimerPeriodMs));
    }
    return m_finished;
}

void QZAnimation::Reschedule() {
    m_dueTick = ZebNowMs() + static_cast<ZebTick>(std::max(Interval(), 0));
    if (m_owner) m_owner->UpdateInterval();
}
