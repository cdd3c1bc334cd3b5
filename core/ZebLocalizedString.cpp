#include "core/ZebLocalizedString.h"

#include <cstdarg>
#include <string>
#include <vector>

#include "core/ZebFolders.h"
#include "core/ZebLocalizedTextTable.h"
#include "core/ZebRegistry.h"
#include "core/ZebUILocale.h"

namespace {

const ZebLocalizedTextTable& Texts() {
    static ZebLocalizedTextTable table;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        table.Load(ZebGetResourcesFolder(), ZebGetUILocale());
    }
    return table;
}

QZString MissingText(QZString key) {
    int show = 0;
    ZebRegReadInt(QZString(kZebRegShowMissingStrings), show, 0);
    return show != 0 ? QZString(kZebMissingText) : key;
}

// The conversion specifications of a printf format, each as written ("%-5.2f").
std::vector<std::string_view> Conversions(std::string_view format) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        const std::size_t start = i++;
        if (i < format.size() && format[i] == '%') continue;
        // Flags, width, precision and length modifiers, up to the conversion character.
        while (i < format.size() &&
               std::string_view("-+ #0123456789.*'$hlLqjzt").find(format[i]) != std::string_view::npos)
            ++i;
        out.push_back(format.substr(start, i < format.size() ? i - start + 1 : i - start));
    }
    return out;
}

// Formats with a copy of the arguments, so that they can be used again; false (result untouched)
// when the formatted text is not UTF-8.
bool TryFormat(const char* format, va_list args, QZString& result) {
    va_list copy;
    va_copy(copy, args);
    bool ok = true;
    try {
        result = QZString::FormatV(format, copy);
    } catch (const QZString::InvalidEncoding&) {
        ok = false;
    }
    va_end(copy);
    return ok;
}

}  // namespace

QZString ZebLocalizedString(const QZString& key) {
    const QZString* text = Texts().Find(key);
    return text != nullptr ? *text : MissingText(key);
}

QZString ZebLocalizedString(std::string_view key) {
    if (const QZString* text = Texts().Find(key)) return *text;
    try {
        return MissingText(QZString(key));
    } catch (const QZString::InvalidEncoding&) {
        return QZString();
    }
}

bool ZebFormatConversionsFit(std::string_view format, std::string_view reference) {
    const std::vector<std::string_view> mine = Conversions(format);
    const std::vector<std::string_view> theirs = Conversions(reference);
    if (mine.size() > theirs.size()) return false;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mine[i] != theirs[i]) return false;
    }
    return true;
}

QZString ZebLocalizedFormat(const char* keyFormat, ...) noexcept {
    if (keyFormat == nullptr) return QZString();
    va_list args;
    va_start(args, keyFormat);
    QZString result;
    try {
        const QZString translated = ZebLocalizedString(keyFormat);
        const bool fits = ZebFormatConversionsFit(translated.ToStringView(), keyFormat);
        // A translation that cut an argument inside a character falls back to the key's own form.
        if (!(fits && TryFormat(translated.c_str(), args, result))) TryFormat(keyFormat, args, result);
    } catch (...) {
        result = QZString();  // only allocation fails here
    }
    va_end(args);
    return result;
}
