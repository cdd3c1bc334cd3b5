#pragma once
// The lexer of the engine's strings files ("Localizable.strings"): quoted strings, "=" and ";",
// separated by blanks and line feeds, with /* */ comments that count as one blank. A quoted string
// has no escapes and runs to the next double quote; a line feed inside it becomes a blank. Any
// other character outside strings and comments (a tab or a carriage return among them), a "/" that
// does not open a comment, and a string or comment left open are syntax errors.
// Works on the UTF-8 bytes of the text; every character that matters is ASCII.
#include <string>
#include <string_view>

// Thrown by the lexer and the parser of strings files.
struct StringFileSyntaxError {};

class StringFileLexer {
public:
    enum class TokenKind { None, String, Equals, Semicolon };

    struct Token {
        TokenKind kind = TokenKind::None;
        std::string text;  // the string's content, for String
    };

    // The text must outlive the lexer.
    explicit StringFileLexer(std::string_view text) noexcept : m_text(text) {}

    // The next token; None when the text is used up. Throws StringFileSyntaxError.
    Token NextToken();

    // The line of the current character, from 1.
    int GetLine() const noexcept { return m_line; }

private:
    static constexpr int kEnd = -1;

    // The next character outside strings: a line feed or a comment is delivered as a blank.
    int ReadCharacter();
    // The next character inside a string (a line feed as a blank).
    int ReadStringCharacter();
    void SkipComment();

    std::string_view m_text;
    std::size_t m_position = 0;
    int m_line = 1;
};
