/*
 * Reads a rectangle from a style string or, when the text does not parse as one, from four
 * comma-separated numbers, and writes it in the comma form.
 */
#include "core/QZRect.h"

#include "core/ZebNumberScan.h"
#include "core/ZebStyleString.h"

bool QZRect::Parse(const QZString& text) {
    *this = QZRect{};
    ZebStyleMap style;
    if (ZebParseStyleString(text, style)) {
        for (const auto& [name, value] : style) {
            const std::string_view key = name.ToStringView();
            int* field = key == "x"        ? &x
                         : key == "y"      ? &y
                         : key == "width"  ? &width
                         : key == "height" ? &height
                                           : nullptr;
            if (field == nullptr) {
                *this = QZRect{};
                return false;
            }
            *field = value.ToInt();
        }
        return true;
    }
    // The numbers go to a local array first, so a failed scan leaves the zeros set on entry, not a
    // half-filled rectangle.
    int fields[4];
    if (!ZebScanCommaNumbers(text, fields, 4)) {
        return false;
    }
    *this = QZRect{fields[0], fields[1], fields[2], fields[3]};
    return true;
}

QZString QZRect::ToString() const { return QZString::Format("%d, %d, %d, %d", x, y, width, height); }
