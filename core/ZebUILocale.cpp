/*
 * Settles the locale from the registry setting, then the installed host, then the default, and
 * keeps the cleaned result in a static.
 */
#include "core/ZebUILocale.h"

#include <string_view>

#include "core/ZebRegistry.h"

namespace {

class NeutralUILocaleHost final : public ZebUILocaleHost {
public:
    QZString GetSystemUILocale() override { return QZString(); }
};

NeutralUILocaleHost g_neutralHost;
ZebUILocaleHost* g_host = nullptr;

QZString Cleaned(const QZString& locale) {
    std::string_view text = locale.ToStringView();
    // Without either mark the search gives npos and substr keeps the whole text; "de_DE.UTF-8"
    // becomes "de_DE".
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX") return QZString(kZebDefaultUILocale);
    return QZString(text);
}

}  // namespace

void ZebSetUILocaleHost(ZebUILocaleHost* host) noexcept { g_host = host; }

ZebUILocaleHost& ZebGetUILocaleHost() noexcept { return g_host ? *g_host : g_neutralHost; }

QZString ZebGetUILocale() {
    static QZString cached;
    // Cleaned never gives an empty text, so an empty cache means not yet computed; a host
    // installed later no longer changes the answer.
    if (cached.IsEmpty()) {
        QZString locale;
        ZebRegReadString(QZString(kZebRegLocale), locale, QZString());
        if (locale.IsEmpty()) locale = ZebGetUILocaleHost().GetSystemUILocale();
        cached = Cleaned(locale);
    }
    return cached;
}
