#include "platform/ZebClockManual.h"

void ZebClockManual::Advance(std::int64_t ms) {
    if (ms > 0) now_.fetch_add(static_cast<ZebTick>(ms));
}

void ZebClockManual::SleepMs(std::int64_t ms) {
    Advance(ms);
    sleepCount_.fetch_add(1);
    if (ms > 0) totalSlept_.fetch_add(ms);
    if (hook_) hook_(ms);
}
