/*
 * Loads a strings file and fills the map from the lexer's tokens, four to an entry. Expect answers
 * a token of the wrong kind with the exception the lexer itself throws, so one handler in Parse
 * covers both.
 */
#include "core/StringFileParser.h"

#include <string>

#include "core/ZebFileTests.h"
#include "core/ZebLog.h"
#include "core/ZebReadFile.h"

namespace {

void ReplaceLineFeedEscapes(std::string& text) {
    std::size_t at = 0;
    // The search resumes after the inserted line feed: the four characters a, backslash, n, b
    // become three, and it goes on at index 2.
    while ((at = text.find("\\n", at)) != std::string::npos) {
        text.replace(at, 2, 1, '\n');
        ++at;
    }
}

std::string Expect(StringFileLexer& lexer, StringFileLexer::TokenKind kind) {
    StringFileLexer::Token token = lexer.NextToken();
    if (token.kind != kind) throw StringFileSyntaxError{};
    return std::move(token.text);
}

}  // namespace

bool StringFileParser::LoadFile(const QZString& path, Map& map) {
    if (!ZebItemExists(path) || ZebIsDirectory(path)) return false;
    const int noPreference = -1;
    m_text = ZebReadTextFile(path, noPreference);
    return Parse(map);
}

bool StringFileParser::Parse(Map& map) {
    using Kind = StringFileLexer::TokenKind;
    StringFileLexer lexer(m_text.ToStringView());
    try {
        for (;;) {
            StringFileLexer::Token token = lexer.NextToken();
            // The text may end only here, between entries; inside one, Expect rejects the None
            // token.
            if (token.kind == Kind::None) return true;
            if (token.kind != Kind::String) throw SyntaxError{};
            std::string key = std::move(token.text);
            Expect(lexer, Kind::Equals);
            std::string value = Expect(lexer, Kind::String);
            Expect(lexer, Kind::Semicolon);
            ReplaceLineFeedEscapes(key);
            ReplaceLineFeedEscapes(value);
            // The text was valid UTF-8 and the pieces were cut at ASCII characters, so they are too.
            map.emplace(QZString(std::string_view(key)), QZString(std::string_view(value)));
        }
    } catch (const SyntaxError&) {
        ZebLogInfo("Error reading string file at line %d\n", lexer.GetLine());
        // Entries the caller had in the map before the call go too.
        map.clear();
        return false;
    }
}
