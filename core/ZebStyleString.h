#pragma once
// Style strings: "name: value; name: value" pairs, from which rectangles and colour triples may
// also be written.
#include <map>

#include "core/QZString.h"

using ZebStyleMap = std::map<QZString, QZString>;

// False, leaving the map untouched, when the text holds no ";". Otherwise the map is cleared and
// every ";"-separated piece must be exactly one "name:value" pair (both trimmed; a repeated name
// keeps its first value); the first piece that is not ends the parse with false, keeping the pairs
// stored so far. So an empty piece (a trailing ";") fails, and so does a text of a single pair.
bool ZebParseStyleString(const QZString& text, ZebStyleMap& map);
