/*
 * Reads a hue, saturation and lightness triple from text and writes it back as a comma list.
 * Parsing tries the style-string form first and falls back to three plain numbers only when that
 * fails.
 */
#include "core/QZHSL.h"

#include "core/ZebNumberScan.h"
#include "core/ZebStyleString.h"

bool QZHSL::Parse(const QZString& text) {
    *this = QZHSL{};
    ZebStyleMap style;
    if (ZebParseStyleString(text, style)) {
        for (const auto& [name, value] : style) {
            const std::string_view key = name.ToStringView();
            int* field = key == "hue" || key == "h"          ? &hue
                         : key == "saturation" || key == "s" ? &saturation
                         : key == "lightness" || key == "l"  ? &lightness
                                                             : nullptr;
            // An unknown name also undoes fields already set: "h: 120; x: 1" ends as 0, 0, 0 and
            // false.
            if (field == nullptr) {
                *this = QZHSL{};
                return false;
            }
            *field = value.ToInt();
        }
        return true;
    }
    int fields[3];
    if (!ZebScanCommaNumbers(text, fields, 3)) {
        return false;
    }
    *this = QZHSL{fields[0], fields[1], fields[2]};
    return true;
}

QZString QZHSL::ToString() const { return QZString::Format("%d, %d, %d", hue, saturation, lightness); }
