/*
 * Turns the text into tokens through two reading levels. ReadStringCharacter takes one byte and
 * counts lines; ReadCharacter builds on it for text outside strings, folding comments into blanks;
 * NextToken switches to the lower level between quotes.
 */
#include "core/StringFileLexer.h"

int StringFileLexer::ReadStringCharacter() {
    if (m_position >= m_text.size()) return kEnd;
    // The unsigned cast keeps bytes from 0x80 up positive, so 0xFF reads as 255 and not as kEnd.
    const auto c = static_cast<unsigned char>(m_text[m_position++]);
    if (c == '\n') {
        ++m_line;
        return ' ';
    }
    return c;
}

int StringFileLexer::ReadCharacter() {
    const int c = ReadStringCharacter();
    if (c != '/') return c;
    if (m_position >= m_text.size() || m_text[m_position] != '*') throw StringFileSyntaxError{};
    // Steps past the star first, so that the star that opens a comment cannot also close it.
    ++m_position;
    SkipComment();
    return ' ';
}

void StringFileLexer::SkipComment() {
    for (;;) {
        const int c = ReadStringCharacter();
        if (c == kEnd) throw StringFileSyntaxError{};
        if (c == '*' && m_position < m_text.size() && m_text[m_position] == '/') {
            ++m_position;
            return;
        }
    }
}

StringFileLexer::Token StringFileLexer::NextToken() {
    int c = ReadCharacter();
    while (c == ' ') c = ReadCharacter();
    Token token;
    switch (c) {
        case kEnd:
            return token;
        case '=':
            token.kind = TokenKind::Equals;
            return token;
        case ';':
            token.kind = TokenKind::Semicolon;
            return token;
        case '"':
            token.kind = TokenKind::String;
            // Reads at the string level, so a slash between quotes is content.
            for (int s = ReadStringCharacter(); s != '"'; s = ReadStringCharacter()) {
                if (s == kEnd) throw StringFileSyntaxError{};
                token.text += static_cast<char>(s);
            }
            return token;
        default:
            throw StringFileSyntaxError{};
    }
}
