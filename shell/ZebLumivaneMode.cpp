/*
 * Keeps a process-wide pointer to the mode in use, starting at a built-in neutral object; since
 * null maps back to it, the getter's dereference holds.
 */
#include "shell/ZebLumivaneMode.h"

namespace {

class NeutralMode final : public ZebLumivaneMode {
public:
    bool RegisterHotKey() override { return false; }
    void UnregisterHotKey() override {}
    bool IsActive() override { return false; }
    void Toggle() override {}
};

NeutralMode g_neutral;
ZebLumivaneMode* g_mode = &g_neutral;

}  // namespace

void ZebSetLumivaneMode(ZebLumivaneMode* mode) noexcept { g_mode = mode != nullptr ? mode : &g_neutral; }
ZebLumivaneMode& ZebGetLumivaneMode() noexcept { return *g_mode; }
