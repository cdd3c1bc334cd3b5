#pragma once
// Declared-charset detection: finds the charset a text names in an XML declaration or an HTML meta
// tag. The three forms are matched with classic backtracking-regex semantics (leftmost match,
// greedy repetition, "." also matching line breaks, letters without case):
//   1. <\?.*encoding=["']([^"']+).*\?>
//   2. <\?.*encoding=([^ \n>]+).*\?>        (only when 1 does not match)
//   3. <meta +http-equiv.*charset=([^"']+).*>   (only when neither matches)
// A linear scanner computes exactly what those patterns capture, so a large or hostile text can
// neither exhaust the stack nor take quadratic time. Bytes are matched as a Latin-1 view; every
// literal is ASCII, so the view decides nothing. Keeps no state; safe on any thread.
#include <string>
#include <string_view>

// The charset name captured by the first form that matches, or "" when none does.
std::string ZebDeclaredCharsetName(std::string_view bytes);

// The code page of the declared charset (CharsetCodePageTable), or -1 when the text declares none
// or a name the table lacks.
int ZebDetectCharset(std::string_view bytes) noexcept;
