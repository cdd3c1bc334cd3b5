/*
 * Holds the process's one redraw pass pointer and falls back to a do-nothing pass, so callers
 * never test for null.
 */
#include "script/ZebRedrawPass.h"

namespace {

class NeutralRedrawPass final : public ZebRedrawPass {
public:
    void Run() override {}
};

NeutralRedrawPass g_neutralPass;
ZebRedrawPass* g_pass = nullptr;

}  // namespace

void ZebSetRedrawPass(ZebRedrawPass* pass) noexcept { g_pass = pass; }

ZebRedrawPass& ZebGetRedrawPass() noexcept { return g_pass != nullptr ? *g_pass : g_neutralPass; }
