#pragma once
// Comma-separated numbers scanned the way "%g,%g,..." scans them, in the C numeric locale whatever
// locale the application set, each truncated toward zero into an int (values beyond the int range
// are clamped and NaN counts as 0, where a plain conversion would be undefined).
#include "core/QZString.h"

// Reads `count` (3 or 4) numbers separated by "," (white space may come before each number but not before
// a comma); true only when all of them were read.
bool ZebScanCommaNumbers(const QZString& text, int* values, int count);
