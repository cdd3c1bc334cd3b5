#pragma once
// GIFAnimation: plays the frames of an animated image on its window's scheduler, one frame per step,
// each after its own delay; it ends when the image's loop count is used up. The image stops it
// (inactive) and lets go of it with Forget when it is dropped or leaves its window; the scheduler
// may still hold the animation until its next tick, and it never reaches the image after Forget.
#include "render/QZAnimation.h"
#include "render/ZebAnimatedImage.h"

class GIFAnimation : public QZAnimation {
public:
    // A frame that stores no delay is shown this long, as browsers do.
    static constexpr int kDefaultFrameDelayMs = 100;

    explicit GIFAnimation(ZebAnimatedImage& image) : m_image(&image) {}

    // The current frame's delay times 10 ms.
    int Interval() const override;
    bool Step() override { return m_image != nullptr && m_image->NextFrame(); }

    // The image no longer plays through this animation.
    void Forget() { m_image = nullptr; }
    ZebAnimatedImage* GetImage() const { return m_image; }

private:
    ZebAnimatedImage* m_image;
};
