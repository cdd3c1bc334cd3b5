#pragma once
// The elapsed fraction shared by the timed animations (fades, moves, slides): the time since the
// start, limited to [0, duration], over the duration. A duration of 0 or less is over at once
// (fraction 1), so such an animation ends at its first step with its end value.
#include <cstdint>

#include "platform/ZebClock.h"

inline std::int64_t ZebClampedElapsed(ZebTick now, ZebTick start, int duration) {
    if (now <= start || duration <= 0) return 0;
    const ZebTick elapsed = now - start;
    return elapsed >= static_cast<ZebTick>(duration) ? duration : static_cast<std::int64_t>(elapsed);
}

// Whether the duration has passed: now >= start + duration.
inline bool ZebAnimationTimeIsOver(ZebTick now, ZebTick start, int duration) {
    return duration <= 0 || now >= start + static_cast<ZebTick>(duration);
}

// In double precision (moves, slides).
inline double ZebElapsedFraction(ZebTick now, ZebTick start, int duration) {
    if (duration <= 0) return 1.0;
    return static_cast<double>(ZebClampedElapsed(now, start, duration)) / duration;
}

// In single precision (fades), as fades have always computed it.
inline float ZebElapsedFractionF(ZebTick now, ZebTick start, int duration) {
    if (duration <= 0) return 1.0f;
    return static_cast<float>(ZebClampedElapsed(now, start, duration)) / static_cast<float>(duration);
}
