#pragma once
// UTF-16 code units held as bytes (a file's content, a stored registry text) to engine text in one
// pass, by the rules of QZString's UTF-16 assignment: a surrogate pair is one character; a lone
// surrogate as the very last unit, U+FFFE and U+FFFF become U+FFFD; any other lone surrogate makes
// the text malformed. Large texts are converted without first being copied into units.
#include <cstddef>
#include <optional>

#include "core/QZString.h"

// Writes the UTF-8 of `count` units (two bytes each, in the given order) to dst, which has room for
// 3 x count bytes; returns the end of what was written, or null when the units are malformed. The
// characters written go to charCount when given.
char* ZebUtf16BytesToUtf8(const unsigned char* units, std::size_t count, bool bigEndian, char* dst,
                          std::size_t* charCount = nullptr);

// The units before the first zero unit.
std::size_t ZebUtf16UnitsBeforeNul(const unsigned char* units, std::size_t count);

// `count` units from `units` (two bytes each, in the given order); with stopAtNul, the text ends at
// the first zero unit. Nothing when the units are malformed.
std::optional<QZString> ZebUtf16BytesToString(const unsigned char* units, std::size_t count, bool bigEndian,
                                              bool stopAtNul);
