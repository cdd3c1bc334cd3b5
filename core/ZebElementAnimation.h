#pragma once
// ZebElementAnimation: an animation of an element as the widget core sees it - something counted
// that a caller holds while it runs. The rendering layer's animations implement it, so the core
// hands out a fade or a move of an element without naming the layer that draws it.
// Thread: the user-interface thread.

class ZebElementAnimation {
public:
    ZebElementAnimation(const ZebElementAnimation&) = delete;
    ZebElementAnimation& operator=(const ZebElementAnimation&) = delete;

    virtual void AddRef() = 0;
    // Drops one reference; the last one destroys the animation.
    virtual void Release() = 0;

protected:
    ZebElementAnimation() = default;
    // Only Release destroys an animation.
    virtual ~ZebElementAnimation() = default;
};
