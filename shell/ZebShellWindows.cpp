/*
 * Holds the current shell windows behind one pointer that is never null: it starts at a neutral
 * object, and passing null to the setter selects that again.
 */
#include "shell/ZebShellWindows.h"

namespace {

class NeutralWindows final : public ZebShellWindows {
public:
    bool ShowWidgetAboutBox() override { return false; }
    void ShowEngineAboutBox() override {}
    void CheckForUpdate(bool) override {}
};

NeutralWindows g_neutral;
ZebShellWindows* g_windows = &g_neutral;

}  // namespace

void ZebSetShellWindows(ZebShellWindows* windows) noexcept {
    g_windows = windows != nullptr ? windows : &g_neutral;
}
ZebShellWindows& ZebGetShellWindows() noexcept { return *g_windows; }
