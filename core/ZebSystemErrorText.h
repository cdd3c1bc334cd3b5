#pragma once
// The system's own text for an error number (errno), as error lines and message boxes show it.
// Any thread.
#include "core/QZString.h"

// The system message for the code without trailing line breaks; "" when the system has none.
QZString ZebGetSystemErrorText(int code);
