/*
 * The current icon is a plain pointer that starts at a do-nothing object and is never null, so
 * callers use the getter's reference without a check.
 */
#include "shell/ZebTrayIcon.h"

#include "core/ZebLog.h"

namespace {

class NeutralTrayIcon final : public ZebTrayIcon {
public:
    void AddTrayIcon() override {}
    void RemoveTrayIcon() override {}
    void ShowBalloon(const QZString& text) override { ZebLogInfo("Balloon: %s", text.c_str()); }
};

NeutralTrayIcon g_neutral;
ZebTrayIcon* g_icon = &g_neutral;

}  // namespace

void ZebSetTrayIcon(ZebTrayIcon* icon) noexcept { g_icon = icon != nullptr ? icon : &g_neutral; }
ZebTrayIcon& ZebGetTrayIcon() noexcept { return *g_icon; }
