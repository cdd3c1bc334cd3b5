/*
 * Hands out the installed timer service, or a neutral one that never starts a timer, and turns
 * durations into periods within the platform's limits.
 */
#include "core/ZebTimerService.h"

#include <algorithm>
#include <cmath>

namespace {

class NeutralTimerService final : public ZebTimerService {
public:
    unsigned SetTimer(int, Callback) override { return 0; }
    void KillTimer(unsigned) override {}
};

NeutralTimerService g_neutralService;
ZebTimerService* g_service = nullptr;

}  // namespace

int ZebTimerService::ClampPeriod(long long periodMs) noexcept {
    return static_cast<int>(std::clamp<long long>(periodMs, kMinPeriodMs, kMaxPeriodMs));
}

int ZebTimerService::PeriodFromSeconds(double seconds) noexcept {
    const double ms = std::trunc(seconds * 1000.0);
    // The limits are tested while the value is still a double, since casting NaN or an
    // out-of-range value to int is undefined; 0.0155 s gives 15, 0.005 s gives 10.
    if (std::isnan(ms) || ms <= kMinPeriodMs) return kMinPeriodMs;
    if (ms >= kMaxPeriodMs) return kMaxPeriodMs;
    return static_cast<int>(ms);
}

void ZebSetTimerService(ZebTimerService* service) noexcept { g_service = service; }

ZebTimerService& ZebGetTimerService() noexcept { return g_service ? *g_service : g_neutralService; }
