#pragma once
// GIFAnimation: plays the frames of an animated image on its window's scheduler, one frame per step,
// each after its own delay; it ends when the image's loop count is used up.
#include "render/QZAnimation.h"
#include "render/ZebAnimatedImage.h"

class GIFAnimation : public QZAnimation {
public:
    // A frame that stores no delay is shown this long, as browsers do.
    static constexpr int kDefaultFrameDelayMs = 100;

    explicit GIFAnimation(ZebAnimatedImage& image) : m_image(image) {}

    // The current frame's delay times 10 ms.
    int Interval() const override;
    bool Step() override { return m_image.NextFrame(); }

    ZebAnimatedImage& GetImage() const { return m_image; }

private:
    ZebAnimatedImage& m_image;
};
