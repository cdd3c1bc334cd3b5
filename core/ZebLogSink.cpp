/*
 * Holds the process-wide pointer to the installed log sink and falls back to one that drops its
 * lines, so callers need no null test. Setting a sink also switches the platform log routing.
 */
#include "core/ZebLogSink.h"

#include <atomic>

#include "core/ZebPlatformLogRoute.h"

namespace {

// Until the debug window exists, lines go nowhere.
class NeutralLogSink final : public ZebLogSink {
public:
    void Print(const CStringW&) override {}
    void PrintTimed(const CStringW&) override {}
    void PrintError(const CStringW&) override {}
    void PrintScriptError(const CStringW&, const CStringW&, const CStringW&, int) override {}
    void PrintScriptWarning(const CStringW&, const CStringW&, const CStringW&) override {}
    void PrintInfo(const CStringW&) override {}
    void ShowWindow() override {}
};

NeutralLogSink g_neutralSink;
std::atomic<ZebLogSink*> g_sink{nullptr};

}  // namespace

void ZebSetLogSink(ZebLogSink* sink) noexcept {
    g_sink.store(sink, std::memory_order_release);
    // Called after the store, so routing is switched on only once the new sink can be reached.
    ZebRoutePlatformLog(sink != nullptr);
}

ZebLogSink& ZebGetLogSink() noexcept {
    ZebLogSink* sink = g_sink.load(std::memory_order_acquire);
    return sink != nullptr ? *sink : g_neutralSink;
}
