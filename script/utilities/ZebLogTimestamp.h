#pragma once
// The prefix of timed debug-window lines: the local date and time in the C locale's "%x %X" form,
// a ".", the milliseconds as three digits and ": " ("12/19/26 07:01:09.042: ").
// Thread: any.
#include "core/QZString.h"

QZString ZebLogTimestamp();
