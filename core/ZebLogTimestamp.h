#pragma once
// The prefix of timed log lines and of the debug window's greeting: the local date and time in the
// process's time locale ("%x %X.") followed by the milliseconds ("%03d: "), as in
// "12/19/26 07:56:01.042: ".
// Any thread.
#include <chrono>

#include "core/QZString.h"

QZString ZebLogTimestamp();
// The prefix for a given moment (for tests).
QZString ZebLogTimestamp(std::chrono::system_clock::time_point when);
