/*
 * Gives the calling thread C number rules for one scope, then restores its earlier locale. The
 * constructor does nothing when the decimal point is already ".", so a nested instance neither
 * switches nor restores; otherwise it installs a locale cached per thread.
 */
#include "core/ZebScopedNumericLocale.h"

#include <clocale>
#include <cstring>

namespace {

// The thread's locale as it was first needed, with the C rules for numbers; made once per thread.
class NumericCLocale {
public:
    NumericCLocale() = default;
    NumericCLocale(const NumericCLocale&) = delete;
    NumericCLocale& operator=(const NumericCLocale&) = delete;
    ~NumericCLocale() {
        if (m_locale != locale_t{}) {
            freelocale(m_locale);
        }
    }
    locale_t Get() noexcept {
        if (m_locale == locale_t{}) {
            // uselocale with a null locale only queries. The duplicate is needed because newlocale
            // consumes its base on success; on failure the base is still owned here and must be
            // freed.
            locale_t base = duplocale(uselocale(locale_t{}));
            if (base != locale_t{}) {
                m_locale = newlocale(LC_NUMERIC_MASK, "C", base);
                if (m_locale == locale_t{}) {
                    freelocale(base);
                }
            }
        }
        return m_locale;
    }

private:
    locale_t m_locale{};
};

}  // namespace

ZebScopedNumericLocale::ZebScopedNumericLocale() noexcept {
    const char* point = localeconv()->decimal_point;
    if (point != nullptr && std::strcmp(point, ".") == 0) {
        return;
    }
    thread_local NumericCLocale numeric;
    locale_t c = numeric.Get();
    if (c != locale_t{}) {
        m_previous = uselocale(c);
        m_switched = true;
    }
}

ZebScopedNumericLocale::~ZebScopedNumericLocale() {
    if (m_switched) {
        uselocale(m_previous);
    }
}
