/*
 * Keeps one process-wide pointer to the clock in use and falls back to a steady_clock one while it
 * is null.
 */
#include "platform/ZebClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class ZebSystemClock final : public ZebClock {
public:
    ZebTick NowMs() override {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<ZebTick>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
    void SleepMs(std::int64_t ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

// Built on first use, so a caller during static initialisation still gets a constructed clock.
ZebSystemClock& SystemClock() {
    static ZebSystemClock clock;
    return clock;
}

std::atomic<ZebClock*> installed{nullptr};

}  // namespace

ZebClock& ZebGetClock() {
    ZebClock* clock = installed.load(std::memory_order_acquire);
    return clock ? *clock : SystemClock();
}

// The release half pairs with the acquire load in ZebGetClock.
ZebClock* ZebSetClock(ZebClock* clock) { return installed.exchange(clock, std::memory_order_acq_rel); }
