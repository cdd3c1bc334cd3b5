#pragma once
// What a GIFAnimation needs of the image view it plays: the delay of the frame now shown and the
// step to the next frame. The image view implements it.
class ZebAnimatedImage {
public:
    virtual ~ZebAnimatedImage() = default;
    // The stored delay of the current frame in hundredths of a second; negative when the frame has
    // none.
    virtual int GetCurrentFrameDelay() const = 0;
    // Shows the next frame; false when the loop count is used up (the last frame stays).
    virtual bool NextFrame() = 0;
};
