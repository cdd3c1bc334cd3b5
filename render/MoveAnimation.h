#pragma once
// MoveAnimation<Target>: a point eased from a start to an end over a duration, applied to the target
// through its setter on every step; the last step applies the exact end point. Windows (MoveTo),
// views (SetPosition) and window elements (horizontal then vertical offset) are moved with it:
//   MoveAnimation<QZWindow> move(x0, y0, x1, y1, window, ms, kZebEaseInOut,
//                                [](QZWindow& w, int x, int y) { w.MoveTo(x, y); });
// The target is not owned and must outlive the animation, or stop it first.
#include "render/QZAnimation.h"
#include "render/ZebAnimationTime.h"
#include "render/ZebEase.h"

template <class Target>
class MoveAnimation : public QZAnimation {
public:
    using Setter = void (*)(Target& target, int x, int y);
    // Called after every step but the last one.
    using StepCallback = void (*)(Target& target);

    MoveAnimation(int startX, int startY, int endX, int endY, Target& target, int durationMs, int easing,
                  Setter setter, StepCallback stepCallback = nullptr)
        : m_startX(startX),
          m_startY(startY),
          m_endX(endX),
          m_endY(endY),
          m_target(target),
          m_duration(durationMs),
          m_easing(easing),
          m_setter(setter),
          m_stepCallback(stepCallback) {}

    int Interval() const override { return 1; }

    bool Step() override {
        const ZebTick now = ZebNowMs();
        if (ZebAnimationTimeIsOver(now, GetStartTick(), m_duration)) {
            m_setter(m_target, m_endX, m_endY);
            return false;
        }
        const double t = ZebElapsedFraction(now, GetStartTick(), m_duration);
        const ZebEasePoint point =
            ZebInterpolatePointByValue(m_startX, m_startY, m_endX, m_endY, t, m_easing);
        m_setter(m_target, point.x, point.y);
        if (m_stepCallback) m_stepCallback(m_target);
        return true;
    }

    Target& GetTarget() const { return m_target; }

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
};
