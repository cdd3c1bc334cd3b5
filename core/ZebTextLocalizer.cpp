/*
 * Looks texts up through one borrowed localizer pointer, and returns the key itself while that
 * pointer is null.
 */
#include "core/ZebTextLocalizer.h"

namespace {
ZebTextLocalizer* g_localizer = nullptr;
}  // namespace

void ZebSetTextLocalizer(ZebTextLocalizer* localizer) noexcept { g_localizer = localizer; }

QZString ZebLocalizeText(const char* key) {
    const QZString text(key);
    return g_localizer != nullptr ? g_localizer->Localize(text) : text;
}
