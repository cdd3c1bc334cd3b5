#pragma once
// Stepping a set of animations: one tick over a list (the scheduler's tick and the synchronous run
// of a set share it), the smallest interval of a list, and the synchronous run of a set.
// Thread: user-interface thread only.
#include <vector>

#include "render/QZAnimation.h"

// A list of animations; whoever keeps one says whether it holds a reference to each.
using QZAnimationList = std::vector<QZAnimation*>;

// The smallest Interval of the list; INT_MAX for an empty list.
int ZebMinAnimationInterval(const QZAnimationList& list);

// One tick at one reading of the clock: every active animation that is due takes a step (and is
// due again one interval later); those whose step ended are finished (flag, OnFinish, done
// callback) and made inactive; then every inactive animation leaves the list. With sweep, an
// animation that has an owner also gets OnRemove and loses its owner, and the list's reference is
// released (the list holds references); without sweep it is only taken out. Hooks may change the
// list and may even tick it again: each animation of the tick is kept alive and finishes once.
// Returns whether animations are left, with their smallest interval (else 0) in interval.
bool ZebStepAnimations(QZAnimationList& list, int& interval, bool sweep);

using ZebAnimationTickCallback = void (*)(void* userData);

// Runs a set on the calling thread until every animation has ended: all start now, are stepped
// together, and between ticks the tick callback (when given) runs and the thread sleeps for the
// smallest interval left (at least the platform's shortest timer period). The caller's list and its
// references are untouched; the caller releases its animations afterwards.
void ZebRunAnimationsUntilDone(const QZAnimationList& list, ZebAnimationTickCallback tickCallback = nullptr,
                               void* userData = nullptr);
