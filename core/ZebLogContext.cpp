/*
 * Keeps one process-wide pointer to the installed log context and answers with a built-in default
 * while it is null.
 */
#include "core/ZebLogContext.h"

#include <atomic>

namespace {

// Before the widget runtime exists: logging off, no widget.
class DefaultLogContext final : public ZebLogContext {
public:
    int GetDebugLevel() const noexcept override { return 1; }
    QZString GetWidgetName() const override { return QZString(); }
};

const DefaultLogContext g_defaultContext;
std::atomic<const ZebLogContext*> g_context{nullptr};

}  // namespace

void ZebSetLogContext(const ZebLogContext* context) noexcept {
    // Pairs with the acquire load below, so a reader that sees the pointer also sees the finished
    // object.
    g_context.store(context, std::memory_order_release);
}

const ZebLogContext& ZebGetLogContext() noexcept {
    const ZebLogContext* context = g_context.load(std::memory_order_acquire);
    return context != nullptr ? *context : g_defaultContext;
}
