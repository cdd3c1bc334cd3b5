/*
 * Reads the fields into doubles and converts them to ints only after the whole scan succeeded, so
 * a failed scan leaves the caller's array untouched.
 */
#include "core/ZebNumberScan.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "core/ZebScopedNumericLocale.h"

namespace {

int TruncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace

bool ZebScanCommaNumbers(const QZString& text, int* values, int count) {
    double read[4] = {0, 0, 0, 0};
    // A count such as 2 runs no scan and keeps -1, which fails the test below.
    int fields = -1;
    {
        ZebScopedNumericLocale numericLocale;
        if (count == 3) {
            fields = std::sscanf(text.c_str(), "%lg,%lg,%lg", &read[0], &read[1], &read[2]);
        } else if (count == 4) {
            fields = std::sscanf(text.c_str(), "%lg,%lg,%lg,%lg", &read[0], &read[1], &read[2], &read[3]);
        }
    }
    // "1,2" read with count 3 gives 2 fields and fails.
    if (fields != count) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        values[i] = TruncateToInt(read[i]);
    }
    return true;
}
