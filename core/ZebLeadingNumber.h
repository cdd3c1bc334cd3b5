#pragma once
// The leading number of a text as the C runtime's atoi and atof read it: white space, an optional
// sign, then digits (and for atof a fraction and an exponent); no number at the start gives 0.
// Unlike the runtime's, they never depend on the process's locale (a point is always the decimal
// separator) and an integer too large for an int is held at INT_MIN or INT_MAX instead of wrapping
// into a number of the other sign. Pure functions; any thread.
#include <string_view>

int ZebLeadingInt(std::string_view text) noexcept;
double ZebLeadingReal(std::string_view text) noexcept;
