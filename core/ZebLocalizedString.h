#pragma once
// The engine's localised texts: every text the engine shows is looked up by its English wording in
// the strings file of the user's language (see ZebLocalizedTextTable), read once per process on the
// first lookup from the resources folder (ZebGetResourcesFolder) for the user-interface locale
// (ZebGetUILocale), whether or not a file was found.
// Thread: the user-interface thread.
#include <string_view>

#include "core/QZString.h"

inline constexpr const char* kZebMissingText = "<MISSING>";

// The text for the key; when the key is absent, the key itself, or "<MISSING>" while the engine
// setting "ShowMissingStrings" (read at every miss) is not 0.
QZString ZebLocalizedString(const QZString& key);
QZString ZebLocalizedString(std::string_view key);
inline QZString ZebLocalizedString(const char* key) { return ZebLocalizedString(std::string_view(key)); }

// The localised text of a printf-style key (a literal of the engine), formatted with the arguments.
// Outside text goes in as arguments only. The translation is taken as the format only when its
// conversions are the key's first ones in the same order (a translation may drop trailing ones, but
// never add, reorder or change one); otherwise the key itself is the format. Never throws.
QZString ZebLocalizedFormat(const char* keyFormat, ...) noexcept QZ_PRINTF_FORMAT(1, 2);

// Whether the conversions of `format` ("%s", "%03d"; "%%" is none) are the first ones of
// `reference`, in order. Exposed for tests.
bool ZebFormatConversionsFit(std::string_view format, std::string_view reference);
