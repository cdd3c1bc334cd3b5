#pragma once
// While an instance lives, the calling thread formats and parses numbers by the C rules (a point
// before the decimals), whatever locale the application set. Costs nothing when the thread's
// locale already writes a point.
#include <locale.h>

class ZebScopedNumericLocale {
public:
    ZebScopedNumericLocale() noexcept;
    ZebScopedNumericLocale(const ZebScopedNumericLocale&) = delete;
    ZebScopedNumericLocale& operator=(const ZebScopedNumericLocale&) = delete;
    ~ZebScopedNumericLocale();

private:
    locale_t m_previous{};
    bool m_switched = false;
};
