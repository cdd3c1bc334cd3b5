// One scheduler tick over 1000 running fades, against the bare computation of the same 1000 eased
// values (the limit). Both read a manual clock that advances 1 ms per tick, so every animation is
// due at every tick and neither pays for the system clock.
#include <benchmark/benchmark.h>

#include <climits>
#include <vector>

#include "core/QZRef.h"
#include "platform/ZebClockManual.h"
#include "render/FadeAnimation.h"
#include "render/QZAnimator.h"
#include "render/ZebAnimationTime.h"

namespace {

constexpr int kAnimations = 1000;
constexpr int kDuration = INT_MAX;  // they never end during the run

struct Slot {
    int value = 0;
};

void BM_AnimatorStep(benchmark::State& state) {
    ZebClockManual clock;
    ZebScopedClock scoped(clock);
    std::vector<Slot> slots(kAnimations);
    QZAnimator animator;
    for (int i = 0; i < kAnimations; ++i) {
        auto fade = QZRef<FadeAnimation<Slot>>::Make(0, 255, slots[i], kDuration, i % 4,
                                                     [](Slot& s, int v) { s.value = v; });
        animator.Add(fade.Get());
    }
    for (auto _ : state) {
        clock.Advance(1);
        animator.OnTimer();
        benchmark::DoNotOptimize(slots.data());
    }
    state.counters["animations"] = static_cast<double>(animator.GetAnimations().size());
}
BENCHMARK(BM_AnimatorStep);

void BM_BareEaseLoop(benchmark::State& state) {
    ZebClockManual clock;
    ZebScopedClock scoped(clock);
    std::vector<Slot> slots(kAnimations);
    const ZebTick start = ZebNowMs();
    for (auto _ : state) {
        clock.Advance(1);
        const ZebTick now = ZebNowMs();
        const float t = ZebElapsedFractionF(now, start, kDuration);
        for (int i = 0; i < kAnimations; ++i) slots[i].value = ZebEase(0, 255, t, i % 4);
        benchmark::DoNotOptimize(slots.data());
    }
}
BENCHMARK(BM_BareEaseLoop);

}  // namespace

BENCHMARK_MAIN();
