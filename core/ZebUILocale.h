#pragma once
// The user-interface locale of the process ("en_US", "fr_CA"), which picks the engine's strings
// file: the engine setting "Locale" when it is set, else the system's user-interface locale, which
// a higher layer supplies through the host it installs at start-up. The neutral host knows none.
// The first answer is kept for the life of the process, so a changed setting takes effect in the
// next process.
// Thread: the user-interface thread.
#include "core/QZString.h"

// The locale every other answer falls back to.
inline constexpr const char* kZebDefaultUILocale = "en_US";

class ZebUILocaleHost {
public:
    virtual ~ZebUILocaleHost() = default;
    // The system's user-interface locale as language and country ("de_DE"), or "" / "C" when the
    // system names none.
    virtual QZString GetSystemUILocale() = 0;
};

// Installs the host (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetUILocaleHost(ZebUILocaleHost* host) noexcept;
ZebUILocaleHost& ZebGetUILocaleHost() noexcept;

// The cached locale; the first call computes it: the setting "Locale", else the host's answer.
// A code set or modifier (".UTF-8", "@euro") is cut off; an empty answer, "C" and "POSIX" give
// "en_US".
QZString ZebGetUILocale();
