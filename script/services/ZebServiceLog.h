#pragma once
// Log lines of the services beneath the natives, from any thread. The engine's log belongs to the
// user-interface thread: there a line goes to it at once; a worker's line is formatted on the
// worker and travels through the user-interface-thread queue, in the order the worker wrote it.
// Outside text is an argument, never the format.
#include "core/QZString.h"

void ZebServiceLogError(const char* format, ...) noexcept QZ_PRINTF_FORMAT(1, 2);
void ZebServiceLogInfo(const char* format, ...) noexcept QZ_PRINTF_FORMAT(1, 2);
