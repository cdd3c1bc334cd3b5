#include "render/ZebAnimations.h"

#include <algorithm>

namespace {

// References for the span of one tick, so that a hook that releases or sweeps an animation of the
// tick (a nested tick from a script's sleep, say) cannot free it under the loop.
class TickHold {
public:
    explicit TickHold(const QZAnimationList& list) : m_held(list) {
        for (QZAnimation* animation : m_held) animation->AddRef();
    }
    ~TickHold() {
        for (QZAnimation* animation : m_held) animation->Release();
    }
    TickHold(const TickHold&) = delete;
    TickHold& operator=(const TickHold&) = delete;
    const QZAnimationList& Animations() const { return m_held; }

private:
    QZAnimationList m_held;
};

}  // namespace

int ZebMinAnimationInterval(const QZAnimationList& list) {
    int smallest = INT_MAX;
    for (const QZAnimation* animation : list) smallest = std::min(smallest, animation->Interval());
    return smallest;
}

bool ZebStepAnimations(QZAnimationList& list, int& interval, bool sweep) {
    const ZebTick now = ZebNowMs();
    {
        TickHold hold(list);
        QZAnimationList finished;
        for (QZAnimation* animation : hold.Animations()) {
            if (!animation->IsActive() || animation->IsFinished() || animation->GetDueTick() > now) continue;
            if (animation->Step()) {
                animation->SetDueTick(now + static_cast<ZebTick>(std::max(animation->Interval(), 0)));
            } else {
                // Flagged at once, so a tick nested in a hook below neither steps nor finishes it again.
                animation->MarkFinished();
                finished.push_back(animation);
            }
        }
        for (QZAnimation* animation : finished) {
            animation->RunFinishHooks();
            animation->SetActive(false);
        }

        // Taken out first and handled afterwards, so that OnRemove may change the list.
        QZAnimationList removed;
        auto keep =
            std::stable_partition(list.begin(), list.end(), [](QZAnimation* a) { return a->IsActive(); });
        removed.assign(keep, list.end());
        list.erase(keep, list.end());
        if (sweep) {
            for (QZAnimation* animation : removed) {
                if (animation->GetOwner()) {
                    animation->OnRemove();
                    animation->SetOwner(nullptr);
                }
                animation->Release();
            }
        }
    }
    if (list.empty()) {
        interval = 0;
        return false;
    }
    interval = ZebMinAnimationInterval(list);
    return true;
}

void ZebRunAnimationsUntilDone(const QZAnimationList& list, ZebAnimationTickCallback tickCallback,
                               void* userData) {
    const ZebTick now = ZebNowMs();
    for (QZAnimation* animation : list) animation->SetStartTick(now);
    TickHold hold(list);
    QZAnimationList working = list;
    int interval = 0;
    while (ZebStepAnimations(working, interval, false)) {
        if (tickCallback) tickCallback(userData);
        ZebSleepMs(std::max(interval, kZebMinTimerPeriodMs));
    }
}
