#pragma once
// ZebTimerService: the process's thread timers (timers that belong to no window), on which timer
// elements and the widget's periodic actions tick. The application installs the implementation
// on its event loop at start-up; until then the neutral service starts nothing and gives id 0.
// Callers promise: periods are already clamped to what the platform accepts (ClampPeriod), and a
// killed id is never used again. The service promises: ids are never 0 and never reused while the
// process lives, a timer ticks until it is killed (also inside nested event loops), and a callback
// may kill or start timers, its own included.
// Thread: the user-interface thread; callbacks run there.
#include <functional>

class ZebTimerService {
public:
    using Callback = std::function<void(unsigned timerId)>;

    // The shortest and longest period the platform timer accepts.
    static constexpr int kMinPeriodMs = 10;
    static constexpr int kMaxPeriodMs = 0x7FFFFFFF;

    virtual ~ZebTimerService() = default;

    // Starts a repeating timer that calls the callback with its id every period; 0 on failure.
    [[nodiscard]] virtual unsigned SetTimer(int periodMs, Callback callback) = 0;
    // Stops the timer; an unknown id is ignored.
    virtual void KillTimer(unsigned timerId) = 0;

    // A period in milliseconds held within what the platform timer accepts.
    static int ClampPeriod(long long periodMs) noexcept;
    // Seconds as a period: times 1000, truncated to whole milliseconds, then clamped. A value that
    // is not a number gives the shortest period.
    static int PeriodFromSeconds(double seconds) noexcept;
};

// Installs the service (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetTimerService(ZebTimerService* service) noexcept;
// The installed service, or the neutral one.
ZebTimerService& ZebGetTimerService() noexcept;
