#pragma once
// MoveAnimation<Target>: a point eased from a start to an end over a duration, applied to the target
// through its setter on every step; the last step applies the exact end point, and the step
// callback runs after every step but that one. Windows (MoveTo), views (SetPosition) and window
// elements (horizontal then vertical offset) are moved with it:
//   MoveAnimation<QZWindow> move(x0, y0, x1, y1, window, ms, kZebEaseInOut,
//                                [](QZWindow& w, int x, int y) { w.MoveTo(x, y); });
// The target is not owned and must outlive the animation, or stop it first.
#include "render/PointEasingAnimation.h"

template <class Target>
class MoveAnimation : public PointEasingAnimation<Target> {
public:
    using typename PointEasingAnimation<Target>::Setter;
    using typename PointEasingAnimation<Target>::StepCallback;

    MoveAnimation(int startX, int startY, int endX, int endY, Target& target, int durationMs, int easing,
                  Setter setter, StepCallback stepCallback = nullptr)
        : PointEasingAnimation<Target>(startX, startY, endX, endY, target, durationMs, easing, setter,
                                       stepCallback, false) {}
};
