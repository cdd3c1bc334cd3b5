#pragma once
// Stands in for the system's locale-aware string comparison (CompareStringW for English, United
// States, ignoring character width, and optionally case) and its sort keys (LCMapStringW with
// LCMAP_SORTKEY) through ICU's en_US collator. Full-width
// and half-width forms are folded to their plain forms first; the case-sensitive form compares at
// tertiary strength and the case-insensitive one at secondary strength (so accents still count).
// Canonically equivalent texts are equal. It never fails and never throws, and it is a strict weak
// order over all byte strings, so ordered containers keyed by its results stay sound: bytes that
// are not UTF-8, encoded surrogates and values above U+10FFFF compare as U+FFFD.
// Thread: any; the collators are shared read-only.
#include <string>
#include <string_view>

// -1, 0 or 1 for UTF-8 texts a and b.
int ZebLocaleCompare(std::string_view a, std::string_view b, bool ignoreCase) noexcept;

// The sort key of a UTF-8 text: the byte order of two keys (std::string's compare) is the order
// ZebLocaleCompare gives their texts with the same ignoreCase, equality included, so a key stands
// for its text in hashed or ordered indexes. Keys are only comparable within one process.
std::string ZebLocaleSortKey(std::string_view text, bool ignoreCase);
