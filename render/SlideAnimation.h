#pragma once
// SlideAnimation<Target>: the content offset of an image or text view eased from a start to an end
// point over a duration and handed to the setter (SetContentOffset) on every step; the last step
// hands it the exact end point. Unlike fades and moves, the step callback runs after the last step
// too, so the window shows the final offset at once:
//   SlideAnimation<QZImage> slide(x0, y0, x1, y1, image, ms, kZebEaseInOut, RenderWindowOf,
//                                 [](QZImage& i, int x, int y) { i.SetContentOffset(x, y); });
// The target is not owned and must outlive the animation, or stop it first.
#include "render/QZAnimation.h"
#include "render/ZebAnimationTime.h"
#include "render/ZebEase.h"

template <class Target>
class SlideAnimation : public QZAnimation {
public:
    using Setter = void (*)(Target& target, int x, int y);
    using StepCallback = void (*)(Target& target);

    SlideAnimation(int startX, int startY, int endX, int endY, Target& target, int durationMs, int easing,
                   StepCallback stepCallback, Setter setter)
        : m_startX(startX),
          m_startY(startY),
          m_endX(endX),
          m_endY(endY),
          m_target(target),
          m_duration(durationMs),
          m_easing(easing),
          m_stepCallback(stepCallback),
          m_setter(setter) {}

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
        if (m_stepCallback) m_stepCallback(m_target);
        return !over;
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
    StepCallback m_stepCallback;
    Setter m_setter;
};
