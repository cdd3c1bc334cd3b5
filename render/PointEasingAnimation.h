#pragma once
// PointEasingAnimation<Target>: a point eased from a start to an end over a duration and handed to
// the target's setter on every step; the last step hands it the exact end point. After each step
// but the last an optional callback runs (a synchronous run renders the window from it); whether it
// runs after the last step too is the one thing the animations built on this choose: moves of
// windows, views and elements (MoveAnimation) do not, slides of a view's content (SlideAnimation)
// do, so the window shows the final offset at once.
// The target is not owned and must outlive the animation, or stop it first.
#include "render/QZAnimation.h"
#include "render/ZebAnimationTime.h"
#include "render/ZebEase.h"

template <class Target>
class PointEasingAnimation : public QZAnimation {
public:
    using Setter = void (*)(Target& target, int x, int y);
    using StepCallback = void (*)(Target& target);

    int Interval() const override { return 1; }

    bool Step() override {
        const ZebTick now = ZebNowMs();
        const bool over = ZebAnimationTimeIsOver(now, GetStartTick(), m_duration);
        if (over) {
            m_setter(m_target, m_endX, m_endY);
        } else {
            const double t = ZebElapsedFraction(now, GetStartTick(), m_duration);
            const ZebEasePoint point =
                ZebInterpolatePointByValue(m_startX, m_startY, m_endX, m_endY, t, m_easing);
            m_setter(m_target, point.x, point.y);
        }
        if (m_stepCallback && (!over || m_callbackAfterLastStep)) m_stepCallback(m_target);
        return !over;
    }

    Target& GetTarget() const { return m_target; }

protected:
    PointEasingAnimation(int startX, int startY, int endX, int endY, Target& target, int durationMs,
                         int easing, Setter setter, StepCallback stepCallback, bool callbackAfterLastStep)
        : m_startX(startX),
          m_startY(startY),
          m_endX(endX),
          m_endY(endY),
          m_target(target),
          m_duration(durationMs),
          m_easing(easing),
          m_setter(setter),
          m_stepCallback(stepCallback),
          m_callbackAfterLastStep(callbackAfterLastStep) {}

private:
    int m_startX;
    int m_startY;
    int m_endX;
    int m_endY;
    Target& m_target;
    int m_duration;
    int m_easing;
    Setter m_setter;
    StepCallback m_stepCallback;
    bool m_callbackAfterLastStep;
};
