#pragma once
// The parser of the engine's strings files: entries of a quoted key, "=", a quoted value and ";".
// In keys and values every backslash followed by "n" becomes a line feed; when a key comes twice its
// first value stays. A syntax error logs "Error reading string file at line <n>" (information
// level), empties the map and fails, so a broken file contributes nothing.
#include <map>

#include "core/QZString.h"
#include "core/StringFileLexer.h"

class StringFileParser {
public:
    using SyntaxError = StringFileSyntaxError;
    // Keys ordered as the engine orders texts (QZString::operator<).
    using Map = std::map<QZString, QZString>;

    StringFileParser() = default;
    explicit StringFileParser(QZString text) : m_text(std::move(text)) {}

    // False when the file does not exist; otherwise reads its text (any encoding the engine's file
    // reader recognises) and parses it into the map.
    bool LoadFile(const QZString& path, Map& map);

    // Parses the text into the map: true at its end, false after a syntax error (map emptied).
    bool Parse(Map& map);

private:
    QZString m_text;
};
