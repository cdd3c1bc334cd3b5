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
        : startX_(startX),
          startY_(startY),
          endX_(endX),
          endY_(endY),
          target_(target),
          duration_(durationMs),
          easing_(easing),
          stepCallback_(stepCallback),
          setter_(setter) {}

    int Interval() const override { return 1; }

    bool Step() override {
        const ZebTick now = ZebNowMs();
        const bool over = ZebAnimationTimeIsOver(now, GetStartTick(), duration_);
        if (over) {
            setter_(target_, endX_, endY_);
        } else {
            const double t = ZebElapsedFraction(now, GetStartTick(), duration_);
            const ZebEasePoint point = ZebInterpolatePointByValue(startX_, startY_, endX_, endY_, t, easing_);
            setter_(target_, point.x, point.y);
        }
        if (stepCallback_) stepCallback_(target_);
        return !over;
    }

    Target& GetTarget() const { return target_; }

private:
    int startX_;
    int startY_;
    int endX_;
    int endY_;
    Target& target_;
    int duration_;
    int easing_;
    StepCallback stepCallback_;
    Setter setter_;
};
