/*
 * Splits style text by ";" and then ":", filling the caller's map piece by piece.
 */
#include "core/ZebStyleString.h"

bool ZebParseStyleString(const QZString& text, ZebStyleMap& map) {
    if (text.Find(U';') < 0) {
        return false;
    }
    map.clear();
    for (const QZString& piece : text.Split(U';')) {
        std::vector<QZString> parts = piece.Split(U':');
        // A value with its own colon, as in "a:b:c", gives three parts and fails.
        if (parts.size() != 2) {
            return false;
        }
        parts[0].TrimLeft().TrimRight();
        parts[1].TrimLeft().TrimRight();
        map.emplace(std::move(parts[0]), std::move(parts[1]));
    }
    return true;
}
