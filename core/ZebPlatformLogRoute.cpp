/*
 * Puts ToLog into the platform layers' sink slot and passes each line to the log function its
 * level selects. Switching on stores the calling thread's id before the sink goes in, so ToLog has
 * an id to compare with from its first line.
 */
#include "core/ZebPlatformLogRoute.h"

#include <atomic>
#include <thread>

#include "core/ZebLog.h"
#include "platform/ZebCategoryLog.h"

namespace {

std::atomic<std::thread::id> g_logThread{};
ZebCategoryLogSink g_previous = nullptr;
thread_local bool t_onItsWay = false;

void ToLog(const char* category, ZebCategoryLogLevel level, const char* text) {
    if (!ZebLogMirrorsToStderr()) {
        ZebCategoryLogToStderr(category, text);
    }
    if (t_onItsWay || std::this_thread::get_id() != g_logThread.load(std::memory_order_acquire)) {
        return;
    }
    // Set around the log call: a platform line logged from inside it enters ToLog again on this
    // thread and stops at the check above instead of recursing.
    t_onItsWay = true;
    switch (level) {
        case ZebCategoryLogLevel::Debug:
            ZebLogVerbose("%s: %s", category, text);
            break;
        case ZebCategoryLogLevel::Info:
            ZebLogInfo("%s: %s", category, text);
            break;
        case ZebCategoryLogLevel::Warning:
            ZebLog("%s: %s", category, text);
            break;
        case ZebCategoryLogLevel::Critical:
            ZebLogError("%s: %s", category, text);
            break;
    }
    t_onItsWay = false;
}

}  // namespace

void ZebRoutePlatformLog(bool on) noexcept {
    if (on) {
        g_logThread.store(std::this_thread::get_id(), std::memory_order_release);
        const ZebCategoryLogSink before = ZebSetCategoryLogSink(&ToLog);
        // A second switch-on finds ToLog itself installed; remembering it would make switching off
        // put the route back.
        if (before != &ToLog) {
            g_previous = before;
        }
        return;
    }
    // Only the route itself is taken out; a sink installed over it stays.
    const ZebCategoryLogSink replaced = ZebSetCategoryLogSink(g_previous);
    if (replaced != &ToLog) {
        ZebSetCategoryLogSink(replaced);
    }
}
