/*
 * Checks that a time point prints as date, time and three-digit milliseconds followed by a colon
 * and a space. The zone is pinned to UTC and the time locale to C, since both would otherwise
 * change the expected text.
 */
#include "core/ZebLogTimestamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TEST(ZebLogTimestampTest, DateAndTimeInTheLocalesFormThenTheMilliseconds) {
    const char* previousZone = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // run.
    const std::string savedZone = previousZone != nullptr ? previousZone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::setlocale(LC_TIME, "C");
    using namespace std::chrono;
    struct Row {
        long long millisecondsSinceEpoch;
        const char* expected;
    } rows[] = {
        {1766102400000LL + 7 * 3600000LL + 56 * 60000LL + 1000LL + 42, "12/19/25 07:56:01.042: "},
        {1766102400000LL, "12/19/25 00:00:00.000: "},
        {1766102400999LL, "12/19/25 00:00:00.999: "},
    };
    for (const Row& row : rows) {
        const system_clock::time_point when{milliseconds(row.millisecondsSinceEpoch)};
        EXPECT_EQ(ZebLogTimestamp(when).ToStdString(), row.expected);
    }
    if (previousZone != nullptr) {
        ::setenv("TZ", savedZone.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
