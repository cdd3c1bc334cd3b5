#pragma once
// Stands in for the user's default user-interface language behind ZebGetUILocale: the system
// locale as Qt reads it from the environment (LC_ALL, LC_MESSAGES, LANG), as language and country
// ("de_DE"); "C" where the environment names none, which the core turns into "en_US".
// Thread: the user-interface thread.
#include "core/ZebUILocale.h"

class ZebSystemUILocale final : public ZebUILocaleHost {
public:
    QZString GetSystemUILocale() override;
};
