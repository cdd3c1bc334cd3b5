#pragma once
// Stands in for the platform's tick count and Sleep: one monotonic millisecond clock that every
// timed part of the engine (animations, click counting, timeouts) reads, so that a test can install
// a clock of its own and run long animations instantly. Promises to its callers: NowMs never goes
// backwards and counts 64-bit milliseconds from an arbitrary origin, so it never wraps; SleepMs
// blocks the calling thread for at least the given time and returns at once for 0 or less. The
// clock is process-wide; installing one is meant for start-up and tests, not for racing threads.
#include <climits>
#include <cstdint>

// Milliseconds on the monotonic clock.
using ZebTick = std::uint64_t;

class ZebClock {
public:
    virtual ~ZebClock() = default;
    virtual ZebTick NowMs() = 0;
    virtual void SleepMs(std::int64_t ms) = 0;
};

// The installed clock, or the system's monotonic clock when none is installed.
ZebClock& ZebGetClock();
// Installs a clock (not owned); nullptr goes back to the system clock. Returns the one installed before.
ZebClock* ZebSetClock(ZebClock* clock);

inline ZebTick ZebNowMs() { return ZebGetClock().NowMs(); }
inline void ZebSleepMs(std::int64_t ms) { ZebGetClock().SleepMs(ms); }

// The shortest period a window or thread timer runs with, and the shortest pause between the steps
// of an animation run on the calling thread: a shorter period would only spin the processor, since
// nothing on screen changes faster than this.
constexpr int kZebMinTimerPeriodMs = 10;

// A requested timer period (any 64-bit count) as one the platform timers accept.
constexpr int ZebClampTimerPeriod(std::int64_t ms) {
    if (ms < kZebMinTimerPeriodMs) return kZebMinTimerPeriodMs;
    if (ms > INT_MAX) return INT_MAX;
    return static_cast<int>(ms);
}

// Installs a clock for the lifetime of this object and puts the previous one back afterwards.
class ZebScopedClock {
public:
    explicit ZebScopedClock(ZebClock& clock) : m_previous(ZebSetClock(&clock)) {}
    ~ZebScopedClock() { ZebSetClock(m_previous); }
    ZebScopedClock(const ZebScopedClock&) = delete;
    ZebScopedClock& operator=(const ZebScopedClock&) = delete;

private:
    ZebClock* m_previous;
};
