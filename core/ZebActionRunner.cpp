/*
 * Keeps one runner pointer for the process, with a static do-nothing runner behind it so that
 * lookups need no null check.
 */
#include "core/ZebActionRunner.h"

#include "core/ZebLog.h"

namespace {

class NeutralActionRunner final : public ZebActionRunner {
public:
    bool DoRunAction(const ZebAction&, ZebObject*, const char*, bool) override { return false; }
};

NeutralActionRunner g_neutralRunner;
ZebActionRunner* g_runner = nullptr;

}  // namespace

void ZebSetActionRunner(ZebActionRunner* runner) noexcept { g_runner = runner; }

// A reference obtained earlier does not follow a later installation.
ZebActionRunner& ZebGetActionRunner() noexcept { return g_runner ? *g_runner : g_neutralRunner; }

void ZebLogFailedRun(const char* label) noexcept { ZebLogVerbose("Running JavaScript for %s failed", label); }
