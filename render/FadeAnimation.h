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
        : from_(from),
          to_(to),
          target_(target),
          duration_(durationMs),
          easing_(easing),
          setter_(setter),
          stepCallback_(stepCallback) {}

    int Interval() const override { return 1; }

    bool Step() override {
        const ZebTick now = ZebNowMs();
        if (ZebAnimationTimeIsOver(now, GetStartTick(), duration_)) {
            setter_(target_, to_);
            return false;
        }
        setter_(target_, ZebEase(from_, to_, ZebElapsedFractionF(now, GetStartTick(), duration_), easing_));
        if (stepCallback_) stepCallback_(target_);
        return true;
    }

    Target& GetTarget() const { return target_; }
    int GetFrom() const { return from_; }
    int GetTo() const { return to_; }
    int GetDuration() const { return duration_; }

private:
    int from_;
    int to_;
    Target& target_;
    int duration_;
    int easing_;
    Setter setter_;
    StepCallback stepCallback_;
};
