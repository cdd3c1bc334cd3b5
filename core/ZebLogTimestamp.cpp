/*
 * Builds the time prefix of log lines from the local date and time, adding the milliseconds
 * separately because strftime has no field for them.
 */
#include "core/ZebLogTimestamp.h"

#include <ctime>

QZString ZebLogTimestamp() { return ZebLogTimestamp(std::chrono::system_clock::now()); }

QZString ZebLogTimestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const auto sinceEpoch = when.time_since_epoch();
    // Rounding down keeps the rest within 0 to 999 even before 1970: -250 ms floors to -1 s and
    // leaves 750.
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                            sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch))
                            .count();
    std::tm local{};
    char text[128] = {};
    if (localtime_r(&seconds, &local) == nullptr || std::strftime(text, sizeof text, "%x %X.", &local) == 0) {
        // The buffer's content is unspecified after strftime fails.
        text[0] = '\0';
    }
    // The locale's date and time may hold bytes of its own encoding; the log text is UTF-8.
    QZString prefix;
    try {
        prefix = QZString(text);
    } catch (const QZString::InvalidEncoding&) {
        prefix = QZString();
    }
    return prefix + QZString::Format("%03d: ", static_cast<int>(milliseconds));
}
