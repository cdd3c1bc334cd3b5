#pragma once
// ZebTextLocalizer: the engine's texts in the user's language, looked up by their English text.
// The localised strings files install their localizer once they are read; until then the neutral
// one answers every key with the key itself, so menus and boxes show their English texts.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebTextLocalizer {
public:
    virtual ~ZebTextLocalizer() = default;
    virtual QZString Localize(const QZString& key) = 0;
};

// Installs the localizer (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetTextLocalizer(ZebTextLocalizer* localizer) noexcept;
// The text for the key in the user's language (the key itself without a localizer).
QZString ZebLocalizeText(const char* key);
