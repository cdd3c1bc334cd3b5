/*
 * Computes how long the current frame stays up, capped so the multiplication cannot overflow.
 */
#include "render/GIFAnimation.h"

#include <climits>

int GIFAnimation::Interval() const {
    const int delay = m_image != nullptr ? m_image->GetCurrentFrameDelay() : -1;
    if (delay < 0) return kDefaultFrameDelayMs;
    return delay > INT_MAX / 10 ? INT_MAX : delay * 10;
}
