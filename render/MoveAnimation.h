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
        : startX_(startX),
          startY_(startY),
          endX_(endX),
          endY_(endY),
          target_(target),
          duration_(durationMs),
          easing_(easing),
          setter_(setter),
          stepCallback_(stepCallback) {}

    int Interval() const override { return 1; }

    bool Step() override {
        const ZebTick now = ZebNowMs();
        if (ZebAnimationTimeIsOver(now, GetStartTick(), duration_)) {
            setter_(target_, endX_, endY_);
            return false;
        }
        const double t = ZebElapsedFraction(now, GetStartTick(), duration_);
        const ZebEasePoint point = ZebInterpolatePointByValue(startX_, startY_, endX_, endY_, t, easing_);
        setter_(target_, point.x, point.y);
        if (stepCallback_) stepCallback_(target_);
        return true;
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
    Setter setter_;
    StepCallback stepCallback_;
};
