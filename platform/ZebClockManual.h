#pragma once
// A clock that moves only when told to: time advances by the amount slept (or by Advance), so code
// that sleeps between animation steps runs through seconds of animation at once. Tests install it
// with ZebScopedClock; other code may use it wherever time must be replayed deterministically.
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/ZebClock.h"

class ZebClockManual final : public ZebClock {
public:
    explicit ZebClockManual(ZebTick start = 1000000) : m_now(start) {}

    ZebTick NowMs() override { return m_now.load(); }
    // Advances the time by ms (nothing for 0 or less), counts the sleep, then calls the sleep hook.
    void SleepMs(std::int64_t ms) override;

    void Advance(std::int64_t ms);
    void Set(ZebTick now) { m_now.store(now); }

    // Number of SleepMs calls and the milliseconds they slept in all.
    int SleepCount() const { return m_sleepCount.load(); }
    std::int64_t TotalSlept() const { return m_totalSlept.load(); }

    // Called after every sleep with the requested time, e.g. to act "while" the caller sleeps.
    void SetSleepHook(std::function<void(std::int64_t)> hook) { m_hook = std::move(hook); }

private:
    std::atomic<ZebTick> m_now;
    std::atomic<int> m_sleepCount{0};
    std::atomic<std::int64_t> m_totalSlept{0};
    std::function<void(std::int64_t)> m_hook;
};
