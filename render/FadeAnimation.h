#pragma once
// FadeAnimation<Target>: an integer value (an opacity) eased from one value to another over a
// duration, applied to the target through its setter on every step; the last step applies the exact
// end value. Windows, views and window elements are faded with it, each with its own setter:
//   FadeAnimation<QZView> fade(from, to, view, ms, kZebEaseLinear,
//                              [](QZView& v, int value) { v.SetOpacity(value); }, RenderWindowOf);
// The target is not owned and must outlive the animation, or stop it first.
#include "render/QZAnimation.h"
#include "render/ZebAnimationTime.h"
#include "render/ZebEase.h"

template <class Target>
class FadeAnimation : public QZAnimation {
public:
    using Setter = void (*)(Target& target, int value);
    // Called after every step but the last one (a synchronous run renders the window from it).
    using StepCallback = void (*)(Target& target);

    FadeAnimation(int from, int to, Target& target, int durationMs, int easing, Setter setter,
                  StepCallback stepCallback = nullptr)
        : m_from(from),
          m_to(to),
          m_target(target),
          m_duration(durationMs),
          m_easing(easing),
          m_setter(setter),
          m_stepCallback(stepCallback) {}

    int Interval() const override { return 1; }

    bool Step() override {
        const ZebTick now = ZebNowMs();
        if (ZebAnimationTimeIsOver(now, GetStartTick(), m_duration)) {
            m_setter(m_target, m_to);
            return false;
        }
        m_setter(m_target,
                 ZebEase(m_from, m_to, ZebElapsedFractionF(now, GetStartTick(), m_duration), m_easing));
        if (m_stepCallback) m_stepCallback(m_target);
        return true;
    }

    Target& GetTarget() const { return m_target; }
    int GetFrom() const { return m_from; }
    int GetTo() const { return m_to; }
    int GetDuration() const { return m_duration; }

private:
    int m_from;
    int m_to;
    Target& m_target;
    int m_duration;
    int m_easing;
    Setter m_setter;
    StepCallback m_stepCallback;
};
