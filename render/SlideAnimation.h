#pragma once
// SlideAnimation<Target>: the content offset of an image or text view eased from a start to an end
// point over a duration and handed to the setter (SetContentOffset) on every step; the last step
// hands it the exact end point. Unlike fades and moves, the step callback runs after the last step
// too, so the window shows the final offset at once:
//   SlideAnimation<QZImage> slide(x0, y0, x1, y1, image, ms, kZebEaseInOut, RenderWindowOf,
//                                 [](QZImage& i, int x, int y) { i.SetContentOffset(x, y); });
// The target is not owned and must outlive the animation, or stop it first.
#include "render/PointEasingAnimation.h"

template <class Target>
class SlideAnimation : public PointEasingAnimation<Target> {
public:
    using typename PointEasingAnimation<Target>::Setter;
    using typename PointEasingAnimation<Target>::StepCallback;

    SlideAnimation(int startX, int startY, int endX, int endY, Target& target, int durationMs, int easing,
                   StepCallback stepCallback, Setter setter)
        : PointEasingAnimation<Target>(startX, startY, endX, endY, target, durationMs, easing, setter,
                                       stepCallback, true) {}
};
