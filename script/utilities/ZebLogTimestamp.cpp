#include "script/utilities/ZebLogTimestamp.h"

#include <locale.h>
#include <time.h>

#include <cstdio>

QZString ZebLogTimestamp() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    ::localtime_r(&now.tv_sec, &local);
    // The C locale whatever the application set, so that lines read the same everywhere.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char date[64] = "";
    if (cLocale != static_cast<locale_t>(nullptr)) ::strftime_l(date, sizeof date, "%x %X.", &local, cLocale);
    char millis[16];
    std::snprintf(millis, sizeof millis, "%03d: ", static_cast<int>(now.tv_nsec / 1000000));
    return QZString(date) + QZString(millis);
}
