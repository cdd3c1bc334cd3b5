/*
 * Passes the animator's requests to the timer: kTimerStart starts it, another kind stops it, null
 * is ignored.
 */
#include "render/ZebWindowTimer.h"

#include "render/QZAnimator.h"

void ZebDriveWindowTimer(int kind, int interval, void* windowTimer) {
    auto* timer = static_cast<ZebWindowTimer*>(windowTimer);
    if (!timer) return;
    if (kind == QZAnimator::kTimerStart) {
        timer->Start(interval);
    } else {
        timer->Stop();
    }
}
