#include "core/ZebActionRunner.h"

namespace {

class NeutralActionRunner final : public ZebActionRunner {
public:
    bool RunAction(const ZebAction&, ZebObject*, const char*, bool) override { return false; }
};

NeutralActionRunner g_neutralRunner;
ZebActionRunner* g_runner = nullptr;

}  // namespace

void ZebSetActionRunner(ZebActionRunner* runner) noexcept { g_runner = runner; }

ZebActionRunner& ZebGetActionRunner() noexcept { return g_runner ? *g_runner : g_neutralRunner; }
