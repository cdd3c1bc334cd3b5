#include "render/QZAnimator.h"

#include <algorithm>

QZAnimator::~QZAnimator() {
    m_destroying = true;
    CallTimer(kTimerStop, 0);
    QZAnimationList held;
    held.swap(m_animations);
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
    if (m_timerCallback) m_timerCallback(kind, interval, m_timerUserData);
}

void QZAnimator::Rearm(int interval) {
    if (interval == m_currentInterval) return;
    m_currentInterval = interval;
    CallTimer(kTimerStop, 0);
    CallTimer(kTimerStart, interval);
}

void QZAnimator::SetTimerCallback(TimerCallback callback, void* userData) {
    m_timerCallback = callback;
    m_timerUserData = userData;
    if (m_running && m_timerCallback) CallTimer(kTimerStart, m_currentInterval);
}

bool QZAnimator::Add(QZAnimation* animation) {
    if (!animation || animation->GetOwner() || m_destroying) return false;
    const ZebTick now = ZebNowMs();
    // A finished or stopped animation can be started again.
    animation->SetActive(true);
    animation->ClearFinished();
    animation->AddRef();
    m_animations.push_back(animation);
    animation->SetOwner(this);
    animation->SetStartTick(now);
    animation->SetDueTick(now + static_cast<ZebTick>(std::max(animation->Interval(), 0)));
    if (m_running) {
        Rearm(ZebMinAnimationInterval(m_animations));
    } else {
        m_currentInterval = 0;
        CallTimer(kTimerStart, 0);
        m_running = true;
    }
    animation->OnStart();
    return true;
}

bool QZAnimator::Tick() {
    int interval = 0;
    if (ZebStepAnimations(m_animations, interval, true)) {
        Rearm(interval);
        return true;
    }
    m_running = false;
    m_currentInterval = 0;
    CallTimer(kTimerStop, 0);
    return false;
}

void QZAnimator::OnTimer() { Tick(); }

void QZAnimator::UpdateInterval() {
    if (!m_running) {
        m_currentInterval = 0;
        return;
    }
    if (!m_animations.empty()) Rearm(ZebMinAnimationInterval(m_animations));
}

void QZAnimator::RunFor(int ms, const std::function<void()>& afterTick) {
    const ZebTick end = ZebNowMs() + static_cast<ZebTick>(std::max(ms, 0));
    for (ZebTick now = ZebNowMs(); now < end; now = ZebNowMs()) {
        ZebTick pause = end - now;
        if (m_running) {
            // The tick that ends the last animation changed things too.
            const bool running = Tick();
            if (afterTick) afterTick();
            if (running) pause = static_cast<ZebTick>(std::max(m_currentInterval, kZebMinTimerPeriodMs));
        }
        // A tick takes time too: never sleep past the end.
        now = ZebNowMs();
        if (now >= end) break;
        ZebSleepMs(static_cast<std::int64_t>(std::min(pause, end - now)));
    }
}
