#pragma once
// The table of one process's localised engine texts: English key to the text of the user's
// language, read from one strings file of the "Resources" folder. The file is the one of the locale
// ("Resources/fr_CA/Localizable.strings"), else of its first two characters ("Resources/fr/..."),
// else the English one ("Resources/en/..."); a file that is missing or fails to parse moves on to
// the next.
// Lookups by the exact bytes of a key take one hash probe; a key that differs only where the
// engine's text order sees no difference (character width) is still found through the ordered map.
// Thread: the user-interface thread.
#include <string_view>
#include <unordered_map>

#include "core/QZString.h"
#include "core/StringFileParser.h"

class ZebLocalizedTextTable {
public:
    inline static constexpr const char* kFileName = "Localizable.strings";
    inline static constexpr const char* kFallbackFolder = "en";

    ZebLocalizedTextTable() = default;
    ZebLocalizedTextTable(const ZebLocalizedTextTable&) = delete;
    ZebLocalizedTextTable& operator=(const ZebLocalizedTextTable&) = delete;

    // Replaces the table with the texts of the locale's file below the resources folder.
    void Load(const QZString& resourcesFolder, const QZString& locale);

    // The text for the key, or null when the table has none.
    const QZString* Find(std::string_view key) const;
    const QZString* Find(const QZString& key) const;

    std::size_t GetSize() const noexcept { return m_texts.size(); }

private:
    void Index();

    StringFileParser::Map m_texts;
    std::unordered_map<std::string_view, const QZString*> m_byBytes;  // views into m_texts' keys
};
