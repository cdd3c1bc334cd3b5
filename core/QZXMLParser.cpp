/*
 * Turns XML text into nodes below the document's root in a single forward pass. NextToken
 * recognises markup openers, names and punctuation, while the text, value, comment and CDATA
 * readers scan the bytes themselves; all of them advance the same m_p and m_line. m_name,
 * m_attributes and m_buffer are scratch space shared by these methods, so their content must be
 * turned into strings before the next read replaces it. Errors travel as thrown QZXMLError values
 * up to Parse, which returns them. Strictness is asked of the document at each decision, because
 * an instruction can switch it on midway.
 */
#include "core/QZXMLParser.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/QZXMLDocument.h"
#include "core/QZXMLNode.h"
#include "core/ZebTextCodec.h"

namespace {

// Byte classes. The scanners stop only at bytes that need a decision, so runs of plain text are
// passed over without looking at each character twice.
enum : std::uint8_t {
    // Each class is one bit, and a byte may carry several: "-" is both a name character and a stop
    // for comment scanning.
    kWhite = 1,            // tab, LF, CR, space
    kNameStart = 2,        // A-Z a-z _ :
    kNameChar = 4,         // name start, digits, - .
    kTextSpecial = 8,      // < & CR LF
    kValueSpecial = 16,    // & CR LF " '
    kCDataSpecial = 32,    // ] CR LF, disallowed controls, non-ASCII
    kCommentSpecial = 64,  // - CR LF, disallowed controls, non-ASCII
    kControl = 128,        // ASCII characters outside the allowed set
};

// Filled at compile time. Entries are combined with |= because the loops below overlap: LF, for
// example, gets its whitespace bit first and its four stop bits later.
constexpr std::array<std::uint8_t, 256> kClass = [] {
    std::array<std::uint8_t, 256> c{};
    for (int b : {'\t', '\n', '\r', ' '}) {
        c[b] |= kWhite;
    }
    for (int b = 0; b < 0x20; ++b) {
        if (b != '\t' && b != '\n' && b != '\r') {
            c[b] |= kControl | kCDataSpecial | kCommentSpecial;
        }
    }
    // Non-ASCII bytes stop CDATA and comment scans so that TakeCheckedCharacter can decode and
    // test the whole character. They have no text or value bit, so those scans run straight over
    // them.
    for (int b = 0x80; b < 0x100; ++b) {
        c[b] |= kCDataSpecial | kCommentSpecial;
    }
    for (int b = 'A'; b <= 'Z'; ++b) {
        c[b] |= kNameStart | kNameChar;
        // Lower case lies 32 above upper case in ASCII: "A" is 65 and "a" is 97.
        c[b + 32] |= kNameStart | kNameChar;
    }
    for (int b = '0'; b <= '9'; ++b) {
        c[b] |= kNameChar;
    }
    c['_'] |= kNameStart | kNameChar;
    c[':'] |= kNameStart | kNameChar;
    c['-'] |= kNameChar | kCommentSpecial;
    c['.'] |= kNameChar;
    for (int b : {'\n', '\r'}) {
        c[b] |= kTextSpecial | kValueSpecial | kCDataSpecial | kCommentSpecial;
    }
    c['<'] |= kTextSpecial;
    c['&'] |= kTextSpecial | kValueSpecial;
    c['"'] |= kValueSpecial;
    c['\''] |= kValueSpecial;
    c[']'] |= kCDataSpecial;
    return c;
}();

// The PubidChar production of XML 1.0.
constexpr std::array<bool, 256> kPubidChar = [] {
    std::array<bool, 256> p{};
    for (int b = 'a'; b <= 'z'; ++b) {
        p[b] = true;
        p[b - 32] = true;
    }
    for (int b = '0'; b <= '9'; ++b) {
        p[b] = true;
    }
    for (const char* s = " \r\n-'()+,./:=?;!*#@$_%"; *s != '\0'; ++s) {
        p[static_cast<unsigned char>(*s)] = true;
    }
    return p;
}();

constexpr const char* kTooDeep = "Elements nested too deeply";

inline std::uint8_t ClassOf(char c) noexcept { return kClass[static_cast<unsigned char>(c)]; }

// Leaves out the surrogates, U+FFFE, U+FFFF and the controls other than tab, LF and CR.
bool IsAllowed(char32_t cp) noexcept {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Returns -1 for anything that is not a digit in the chosen base, so the letters a to f are
// refused in a decimal reference.
int DigitValue(char c, bool hex) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Lenient text loses its ends the way QZString::TrimLeft and TrimRight cut them: ASCII controls,
// spaces and DEL.
std::string_view Trim(std::string_view text) noexcept {
    // The cast matters where char is signed: a byte of a non-ASCII character would otherwise be
    // negative, compare below 0x20 and be cut off.
    auto cut = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && cut(text[first])) {
        ++first;
    }
    while (last > first && cut(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

}  // namespace

// m_p and m_end point into the bytes of text itself, and m_name later does too, so the string must
// stay alive and unchanged until parsing is over.
QZXMLParser::QZXMLParser(const QZString& text, QZXMLDocument& document)
    : m_document(document), m_p(text.c_str()), m_end(text.c_str() + text.GetByteLength()) {}

// Nothing is rolled back on failure: nodes that had already joined the root stay there, and the
// returned error carries the line.
QZXMLError QZXMLParser::Parse() {
    try {
        ParseDocument();
    } catch (const QZXMLError& error) {
        return error;
    } catch (...) {
        // Whatever else fails (memory, a string that will not convert) is reported, never thrown.
        return QZXMLError{QZXMLError::kSyntaxError, QZString(), m_line};
    }
    return QZXMLError{};
}

void QZXMLParser::Fail(int code, int line) const { throw QZXMLError{code, QZString(), line}; }

void QZXMLParser::Fail(int code, int line, const QZString& detail) const {
    throw QZXMLError{code, detail, line};
}

bool QZXMLParser::IsStrict() const noexcept { return m_document.IsStrict(); }

// Only looks ahead and never moves m_p. The length is compared first so that memcmp cannot read
// past m_end.
bool QZXMLParser::Follows(const char* literal) const noexcept {
    const size_t n = std::strlen(literal);
    return static_cast<size_t>(m_end - m_p) >= n && std::memcmp(m_p, literal, n) == 0;
}

// m_p must stand on a CR or LF. Every path that steps over a CR comes through here, which keeps
// m_line right: CR LF CR counts as two breaks. With out null the break is counted but not stored.
void QZXMLParser::TakeLineBreak(std::string* out) noexcept {
    // CR LF is one line break and a lone CR another; both read as LF.
    if (*m_p == '\r' && m_p + 1 < m_end && m_p[1] == '\n') {
        m_p += 2;
    } else {
        ++m_p;
    }
    ++m_line;
    if (out != nullptr) {
        out->push_back('\n');
    }
}

void QZXMLParser::SkipWhitespace() noexcept {
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == ' ' || c == '\t') {
            ++m_p;
        } else if (c == '\n' || c == '\r') {
            TakeLineBreak(nullptr);
        } else {
            break;
        }
    }
}

// Moves past one character that must belong to the allowed set (code 10 otherwise).
void QZXMLParser::TakeCheckedCharacter() {
    // ASCII is settled by the class table; other bytes are decoded, and the decoder itself moves
    // m_p past the character.
    if (static_cast<unsigned char>(*m_p) < 0x80) {
        if ((ClassOf(*m_p) & kControl) != 0) {
            Fail(QZXMLError::kIllegalCharacter, m_line);
        }
        ++m_p;
        return;
    }
    // Overlong forms decode to their value but are never taken for markup, which looks at bytes.
    if (!IsAllowed(ZebDecodeValidUTF8(m_p, m_end))) {
        Fail(QZXMLError::kIllegalCharacter, m_line);
    }
}

QZString QZXMLParser::MakeString(std::string_view bytes) {
    // Slices of the input and decoded text are whole characters, so validation never fails here.
    return QZString(bytes.data(), static_cast<int>(bytes.size()));
}

// Adopt takes over the reference from Create and AppendChild adds the parent's, so when node goes
// out of scope exactly the parent's remains. If something throws in between, the node is released.
// The content is copied into the node, so it may be a view of m_buffer.
void QZXMLParser::AppendNode(QZXMLNode* parent, int type, std::string_view content, int line) {
    QZRef<QZXMLNode> node = QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(type, MakeString(content)));
    node->SetLine(line);
    parent->AppendChild(node.Get());
}

// The caller has already checked that the first byte may start a name. The result is a view of the
// input that the next name replaces, so callers turn it into a string, or compare it, before
// reading on.
void QZXMLParser::ReadName() {
    const char* start = m_p++;
    while (m_p < m_end) {
        if ((ClassOf(*m_p) & kNameChar) != 0) {
            ++m_p;
        } else if (static_cast<unsigned char>(*m_p) >= 0x80) {
            // Decoded through a copy of the position, so a refused character stays unread. U+00B7,
            // the middle dot, is the one non-ASCII character accepted in a name.
            const char* next = m_p;
            if (ZebDecodeValidUTF8(next, m_end) != 0xB7) {
                break;
            }
            m_p = next;
        } else {
            break;
        }
    }
    m_name = std::string_view(start, static_cast<size_t>(m_p - start));
}

// Skips leading whitespace and leaves m_p just behind the token. topLevel decides only what the
// end of input means: a regular end between top-level nodes, an error inside any construct.
QZXMLParser::Token QZXMLParser::NextToken(bool topLevel) {
    SkipWhitespace();
    // Taken after the whitespace, so errors name the line where the token starts and not the one
    // where the previous token ended.
    m_tokenLine = m_line;
    if (m_p == m_end) {
        if (topLevel) {
            return Token::kEnd;
        }
        Fail(QZXMLError::kUnexpectedEOF, m_line);
    }
    switch (*m_p) {
        case '?':
            if (Follows("?>")) {
                m_p += 2;
                return Token::kPIClose;
            }
            break;
        case '<':
            // The longer openers are tried before the bare "<", which would otherwise match them
            // all.
            if (Follows("<?")) {
                m_p += 2;
                return Token::kPIOpen;
            }
            if (Follows("</")) {
                m_p += 2;
                return Token::kEndTagOpen;
            }
            if (Follows("<![CDATA[")) {
                m_p += 9;
                return Token::kCDATAOpen;
            }
            if (Follows("<!DOCTYPE")) {
                m_p += 9;
                return Token::kDoctypeOpen;
            }
            if (Follows("<!--")) {
                m_p += 4;
                return Token::kCommentOpen;
            }
            // Lenient documents may also open a comment without the exclamation mark; this opener
            // is three bytes, not four.
            if (!IsStrict() && Follows("<--")) {
                m_p += 3;
                return Token::kCommentOpen;
            }
            // Any other "<" counts as a start tag. For something like "<!x", ParseStartTag then
            // fails because no name follows.
            ++m_p;
            return Token::kStartTagOpen;
        case '>':
            ++m_p;
            return Token::kTagClose;
        case '[':
            ++m_p;
            return Token::kBracket;
        case '/':
            if (Follows("/>")) {
                m_p += 2;
                return Token::kEmptyTagClose;
            }
            break;
        case '=':
            ++m_p;
            return Token::kEquals;
        default:
            if ((ClassOf(*m_p) & kNameStart) != 0) {
                ReadName();
                return Token::kName;
            }
            break;
    }
    Fail(QZXMLError::kSyntaxError, m_tokenLine);
}

// Accepts instructions, comments, document types and elements in any order and number until the
// input ends. Character data is not read at this level, so a stray word outside the elements
// arrives as a name token and is refused.
void QZXMLParser::ParseDocument() {
    QZXMLNode* root = m_document.GetRoot();
    for (;;) {
        switch (NextToken(true)) {
            case Token::kEnd:
                return;
            case Token::kPIOpen:
                ParsePI(root);
                break;
            case Token::kStartTagOpen:
                ParseElement(root);
                break;
            case Token::kDoctypeOpen:
                ParseDoctype();
                break;
            case Token::kCommentOpen:
                ParseComment(root);
                break;
            default:
                Fail(QZXMLError::kIllegalElement, m_tokenLine);
        }
    }
}

// Called with "<" already taken. Nesting is kept in a vector instead of in recursive calls, so
// deep input uses heap memory and not the call stack.
void QZXMLParser::ParseElement(QZXMLNode* parent) {
    bool empty = false;
    QZRef<QZXMLNode> element = ParseStartTag(empty);
    if (empty) {
        parent->AppendChild(element.Get());
        return;
    }
    // The open elements, innermost last. Each joins its parent only once its end tag was read;
    // when anything fails, the incomplete ones are released with their children.
    std::vector<QZRef<QZXMLNode>> open;
    open.push_back(std::move(element));
    while (!open.empty()) {
        QZXMLNode* current = open.back().Get();
        // Stops at "<" or at the end of input, so the token read next is markup, or NextToken
        // reports the unexpected end.
        ParseText(current);
        switch (NextToken(false)) {
            case Token::kStartTagOpen: {
                // Checked before the child's tag is read, with the outermost element counting as
                // one. If kMaxDepth were 3, a, b and c could be open together, but any start tag
                // inside c would fail, even an empty one.
                if (static_cast<int>(open.size()) >= kMaxDepth) {
                    Fail(QZXMLError::kSyntaxError, m_tokenLine, QZString(kTooDeep));
                }
                QZRef<QZXMLNode> child = ParseStartTag(empty);
                if (empty) {
                    current->AppendChild(child.Get());
                } else {
                    open.push_back(std::move(child));
                }
                break;
            }
            case Token::kCDATAOpen:
                ParseCDATA(current);
                break;
            case Token::kCommentOpen:
                ParseComment(current);
                break;
            case Token::kEndTagOpen: {
                // Compared while the element is still on the stack, so a mismatched name throws
                // before anything is attached.
                ParseEndTag(*current);
                // done holds the element between leaving the stack and joining its parent. After
                // pop_back the new innermost entry is that parent; if none is left, it is the node
                // passed in, and the loop ends.
                QZRef<QZXMLNode> done = std::move(open.back());
                open.pop_back();
                (open.empty() ? parent : open.back().Get())->AppendChild(done.Get());
                break;
            }
            // For instance, <?a b?> inside an element gives a text node "a b?>".
            case Token::kPIOpen:
            case Token::kDoctypeOpen:
                // Only the opener is taken; the rest of that markup is read as text.
                break;
            default:
                Fail(QZXMLError::kSyntaxError, m_tokenLine);
        }
    }
}

// Called with "<" already taken. Sets empty for a tag closed by "/>", which has no content and no
// end tag; the caller attaches the returned node.
QZRef<QZXMLNode> QZXMLParser::ParseStartTag(bool& empty) {
    if (NextToken(false) != Token::kName) {
        Fail(QZXMLError::kSyntaxError, m_tokenLine);
    }
    QZRef<QZXMLNode> node =
        QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(QZXMLNode::kElement, MakeString(m_name)));
    // This is the line of the name, which can lie below that of the "<" when whitespace comes
    // between them.
    node->SetLine(m_tokenLine);
    m_attributes.clear();
    Token token;
    // Ends at the first token that is not a name; only the two ways to close a tag are accepted
    // after that.
    while ((token = NextToken(false)) == Token::kName) {
        QZString name = MakeString(m_name);
        if (NextToken(false) != Token::kEquals) {
            Fail(QZXMLError::kSyntaxError, m_tokenLine);
        }
        // Worked out before the entry is built, because std::move(name) comes first in its
        // initialiser and may leave name empty.
        const bool plain = QZXMLAttributes::IsPlainName(name);
        m_attributes.push_back(QZXMLAttributes::Entry{std::move(name), ReadAttributeValue(), plain});
    }
    if (token != Token::kTagClose && token != Token::kEmptyTagClose) {
        Fail(QZXMLError::kSyntaxError, m_tokenLine);
    }
    empty = token == Token::kEmptyTagClose;
    node->GetAttributes().InsertAll(m_attributes);
    return node;
}

void QZXMLParser::ParseEndTag(const QZXMLNode& element) {
    if (NextToken(false) != Token::kName) {
        Fail(QZXMLError::kSyntaxError, m_tokenLine);
    }
    // Strict documents match names with case, lenient ones without.
    if (!QZXMLNameOrder::Equal(element.GetName().ToStringView(), m_name, IsStrict() ? 0 : 1)) {
        // A lenient document accepts </BOX> for <Box>; a strict one fails here.
        Fail(QZXMLError::kMismatchedEndTag, m_tokenLine);
    }
    if (NextToken(false) != Token::kTagClose) {
        Fail(QZXMLError::kSyntaxError, m_tokenLine);
    }
}

// Reads a value after "=" in one of three ways: a quoted slice of the input, a quoted value
// rebuilt in m_buffer, or, in lenient documents only, an unquoted word.
QZString QZXMLParser::ReadAttributeValue() {
    SkipWhitespace();
    if (m_p == m_end) {
        Fail(QZXMLError::kUnexpectedEOF, m_line);
    }
    const char quote = *m_p;
    if (quote == '"' || quote == '\'') {
        // Kept so that a missing closing quote is reported where the value began, not at the end
        // of the input.
        const int startLine = m_line;
        const char* start = ++m_p;
        // Most values hold no reference and no CR: they are taken as they stand.
        while (m_p < m_end) {
            // The other kind of quote is ordinary content, so "it's" in double quotes is read
            // whole. LF is only counted, as it is stored unchanged; "&" and CR leave this loop.
            const char c = *m_p;
            if ((ClassOf(c) & kValueSpecial) == 0 || (c != quote && (c == '"' || c == '\''))) {
                ++m_p;
            } else if (c == quote) {
                const std::string_view value(start, static_cast<size_t>(m_p - start));
                ++m_p;
                return MakeString(value);
            } else if (c == '\n') {
                ++m_line;
                ++m_p;
            } else {
                break;
            }
        }
        // The part already scanned is copied and reading goes on from there. For a&#38;b the
        // buffer starts as "a", the reference adds "&", and "b" follows, giving "a&b". At the end
        // of input the loop below fails at once.
        m_buffer.assign(start, m_p);
        for (;;) {
            if (m_p == m_end) {
                Fail(QZXMLError::kUnterminatedString, startLine);
            }
            const char c = *m_p;
            if (c == quote) {
                ++m_p;
                break;
            }
            if (c == '&') {
                ReadReference(m_buffer);
            } else if (c == '\r' || c == '\n') {
                TakeLineBreak(&m_buffer);
            } else {
                m_buffer.push_back(c);
                ++m_p;
            }
        }
        return MakeString(m_buffer);
    }
    if (IsStrict()) {
        Fail(QZXMLError::kIllegalAttribute, m_line);
    }
    // Unquoted: up to whitespace, "/" or ">", references left as written.
    const char* start = m_p;
    // For width=10/> this takes "10" and leaves "/>" for NextToken. A value with no characters, as
    // in width=>, is refused below.
    while (m_p < m_end && (ClassOf(*m_p) & kWhite) == 0 && *m_p != '/' && *m_p != '>') {
        TakeCheckedCharacter();
    }
    if (m_p == start) {
        Fail(QZXMLError::kSyntaxError, m_line);
    }
    return MakeString(std::string_view(start, static_cast<size_t>(m_p - start)));
}

// Expects m_p on the "&". Returns an error code instead of throwing so that ReadReference can
// recover. On failure neither m_p nor out has changed; on success the decoded text is appended and
// m_p stands behind the ";".
int QZXMLParser::DecodeReference(std::string& out) {
    const char* nameStart = m_p + 1;
    const char* q = nameStart;
    while (q < m_end && *q != ';') {
        const char c = *q;
        // These characters cannot belong to a reference, so a lone "&" in running text is given up
        // at the next space or tag and does not search on for a distant ";".
        if ((ClassOf(c) & kWhite) != 0 || c == '&' || c == '/' || c == '<' || c == '>') {
            return QZXMLError::kMalformedEntity;
        }
        ++q;
    }
    if (q == m_end) {
        return QZXMLError::kMalformedEntity;
    }
    const std::string_view name(nameStart, static_cast<size_t>(q - nameStart));
    if (!name.empty() && name[0] == '#') {
        // Only a lower-case x selects hexadecimal; with X the number is read as decimal and fails
        // on that letter.
        const bool hex = name.size() > 1 && name[1] == 'x';
        char32_t value = 0;
        // For &#x41; the value goes 4, then 4 * 16 + 1 = 65, the letter A; &#65; reaches the same
        // 65 through 6 * 10 + 5.
        for (size_t i = hex ? 2 : 1; i < name.size(); ++i) {
            const int digit = DigitValue(name[i], hex);
            if (digit < 0) {
                return QZXMLError::kMalformedEntity;
            }
            // Past the last code point the value only has to stay out of range.
            if (value <= 0x10FFFF) {
                // The largest result is 0x10FFFF * 16 + 15 = 0x10FFFFF, which fits in char32_t, so
                // no number of digits can wrap around to a valid value.
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            }
        }
        // Surrogates, U+FFFE, U+FFFF and values above U+10FFFF become U+FFFD, as in every string.
        char bytes[4];
        out.append(bytes, static_cast<size_t>(ZebEncodeUTF8(value, bytes)));
    } else {
        const QZString* text = m_document.FindEntity(name);
        if (text == nullptr) {
            return QZXMLError::kUnknownEntity;
        }
        // The replacement goes straight to the output and is not scanned again, so a "<" or "&" in
        // it stays literal.
        out.append(text->ToStringView());
    }
    m_p = q + 1;
    return QZXMLError::kNoError;
}

// In lenient text "R&D" comes out unchanged: the scan meets no ";" before the next tag, the "&" is
// kept, and reading resumes at "D". A strict document fails at the same spot.
void QZXMLParser::ReadReference(std::string& out) {
    const char* ampersand = m_p;
    const int code = DecodeReference(out);
    if (code == QZXMLError::kNoError) {
        return;
    }
    if (IsStrict()) {
        Fail(code, m_line);
    }
    // Lenient documents keep a failed reference as a literal "&" and read on after it. The
    // reference's name never spans a line break, so the line stays as it is.
    out.push_back('&');
    m_p = ampersand + 1;
}

// Leading whitespace is dropped in both modes, so whitespace between tags makes no node. The line
// recorded is that of the first visible character.
void QZXMLParser::ParseText(QZXMLNode* parent) {
    SkipWhitespace();
    if (m_p == m_end || *m_p == '<') {
        return;
    }
    const int line = m_line;
    if (!IsStrict()) {
        const char* start = m_p;
        // Text without references or CR is used as a slice of the input, line feeds included;
        // m_buffer comes in only when one of those turns up.
        while (m_p < m_end) {
            const char c = *m_p;
            if ((ClassOf(c) & kTextSpecial) == 0) {
                ++m_p;
            } else if (c == '\n') {
                ++m_line;
                ++m_p;
            } else {
                break;
            }
        }
        std::string_view text(start, static_cast<size_t>(m_p - start));
        if (m_p < m_end && *m_p != '<') {
            m_buffer.assign(start, m_p);
            while (m_p < m_end && *m_p != '<') {
                const char c = *m_p;
                if (c == '&') {
                    ReadReference(m_buffer);
                } else if (c == '\r' || c == '\n') {
                    TakeLineBreak(&m_buffer);
                } else {
                    m_buffer.push_back(c);
                    ++m_p;
                }
            }
            text = m_buffer;
        }
        // Trimmed after decoding, so spaces written as references at either end are cut as well.
        text = Trim(text);
        if (!text.empty()) {
            AppendNode(parent, QZXMLNode::kText, text, line);
        }
        return;
    }
    // Strict: every run of whitespace becomes one space before whatever follows it.
    m_buffer.clear();
    // A space is written only once something follows it, so trailing whitespace vanishes: "a",
    // space, LF, "b", space becomes "a b". Spaces that come from references bypass this and are
    // all kept.
    bool pendingSpace = false;
    while (m_p < m_end && *m_p != '<') {
        const char c = *m_p;
        if (c == ' ' || c == '\t') {
            pendingSpace = true;
            ++m_p;
        } else if (c == '\r' || c == '\n') {
            pendingSpace = true;
            TakeLineBreak(nullptr);
        } else {
            if (pendingSpace) {
                m_buffer.push_back(' ');
                pendingSpace = false;
            }
            if (c == '&') {
                ReadReference(m_buffer);
            } else {
                m_buffer.push_back(c);
                ++m_p;
            }
        }
    }
    if (!m_buffer.empty()) {
        AppendNode(parent, QZXMLNode::kText, m_buffer, line);
    }
}

// CDATA sections and comments read alike: bytes up to a three-byte end marker, with line breaks
// counted and normalised and every character checked. Only the byte that may start the marker
// differs, and strict mode refuses "--" inside a comment.
std::string_view QZXMLParser::ScanMarkedSection(unsigned char specialClass, const char* endMarker) {
    const char markerStart = endMarker[0];
    const bool refuseDoubleHyphen = markerStart == '-' && IsStrict();
    const char* start = m_p;
    const char* run = m_p;  // start of the bytes not yet copied, once copying began
    bool copying = false;
    const char* end = m_end;
    while (m_p < m_end) {
        if ((ClassOf(*m_p) & specialClass) == 0) {
            ++m_p;
            continue;
        }
        const char c = *m_p;
        if (c == markerStart) {
            // Tested before the double hyphen, because "-->" itself begins with "--" and would
            // otherwise be refused in strict mode.
            if (Follows(endMarker)) {
                end = m_p;
                break;
            }
            if (refuseDoubleHyphen && Follows("--")) {
                Fail(QZXMLError::kDoubleHyphenInComment, m_line);
            }
            // Moves on by one byte only, so a marker that overlaps is still found: in "]]]>" the
            // first bracket is content and the next three bytes close the section.
            ++m_p;
        } else if (c == '\n') {
            ++m_line;
            ++m_p;
        } else if (c == '\r') {
            if (!copying) {
                // The first CR means the content can no longer be a plain slice. For ab CR LF cd,
                // "ab" and one LF go into the buffer, run moves to "c", and "cd" is added after
                // the loop.
                m_buffer.clear();
                copying = true;
            }
            m_buffer.append(run, m_p);
            TakeLineBreak(&m_buffer);
            run = m_p;
        } else {
            TakeCheckedCharacter();
        }
    }
    // Without its end marker the section ends with the input (an open element then fails).
    std::string_view content(start, static_cast<size_t>(end - start));
    if (copying) {
        m_buffer.append(run, end);
        content = m_buffer;
    }
    // A marker that was found begins at least three bytes before m_end, so equality means there
    // was none and m_p already stands at the end.
    if (end != m_end) {
        m_p = end + 3;
    }
    return content;
}

// The content is stored untrimmed, and an empty section still makes a node, unlike empty text.
void QZXMLParser::ParseCDATA(QZXMLNode* parent) {
    const int line = m_tokenLine;
    const std::string_view content = ScanMarkedSection(kCDataSpecial, "]]>");
    AppendNode(parent, QZXMLNode::kCDATA, content, line);
}

// Comments are kept in the tree as nodes of their own, with the line of their opener.
void QZXMLParser::ParseComment(QZXMLNode* parent) {
    const int line = m_tokenLine;
    const std::string_view content = ScanMarkedSection(kCommentSpecial, "-->");
    AppendNode(parent, QZXMLNode::kComment, content, line);
}

void QZXMLParser::ParsePI(QZXMLNode* parent) {
    // Saved now because the following NextToken calls overwrite m_tokenLine.
    const int line = m_tokenLine;
    if (NextToken(false) != Token::kName) {
        Fail(QZXMLError::kSyntaxError, m_tokenLine);
    }
    // Both tests are made here because m_name is replaced as soon as the first attribute name is
    // read. They are case-sensitive.
    const bool declaration = m_name == "xml";
    const bool engineInstruction = m_name == "quillomatics";
    QZRef<QZXMLNode> node =
        QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(QZXMLNode::kProcessingInstruction, MakeString(m_name)));
    node->SetLine(line);
    // Gathered first and added at once, as for a start tag: one by one, a long list of names
    // arriving in falling order would shift the whole array for each.
    m_attributes.clear();
    Token token;
    while ((token = NextToken(false)) == Token::kName) {
        const bool strictSwitch = engineInstruction && m_name == "xml-strict";
        QZString name = MakeString(m_name);
        if (NextToken(false) != Token::kEquals) {
            Fail(QZXMLError::kSyntaxError, m_tokenLine);
        }
        QZString value = ReadAttributeValue();
        if (strictSwitch) {
            const std::string_view word = value.ToStringView();
            // An unquoted value earlier in the same instruction is still accepted, while one after
            // the switch fails. Other words leave the mode as it is; nothing here turns strictness
            // off.
            if (word == "yes" || word == "1" || word == "true") {
                // At once: the rest of this instruction is read strictly too.
                m_document.SetStrict();
            }
        }
        // Has to come before the entry below, which moves name and value away.
        if (declaration) {
            m_document.SetDeclarationAttribute(name, value);
        }
        const bool plain = QZXMLAttributes::IsPlainName(name);
        m_attributes.push_back(QZXMLAttributes::Entry{std::move(name), std::move(value), plain});
    }
    if (token != Token::kPIClose) {
        Fail(QZXMLError::kSyntaxError, m_tokenLine);
    }
    node->GetAttributes().InsertAll(m_attributes);
    // The instruction joins its parent only when complete; on any earlier error node releases it.
    parent->AppendChild(node.Get());
}

// Checks and skips a quoted string without keeping its content. Errors inside it are reported at
// the line of the opening quote.
void QZXMLParser::ReadQuotedLiteral(bool publicId) {
    SkipWhitespace();
    if (m_p == m_end) {
        Fail(QZXMLError::kUnexpectedEOF, m_line);
    }
    const char quote = *m_p;
    if (quote != '"' && quote != '\'') {
        Fail(QZXMLError::kSyntaxError, m_line, QZString("Expected string"));
    }
    const int startLine = m_line;
    ++m_p;
    for (;;) {
        if (m_p == m_end) {
            Fail(QZXMLError::kUnterminatedString, startLine);
        }
        const char c = *m_p;
        // Comes before the character check because the apostrophe is itself an allowed public
        // identifier character, yet must end a literal that it opened.
        if (c == quote) {
            ++m_p;
            return;
        }
        if (publicId && !kPubidChar[static_cast<unsigned char>(c)]) {
            Fail(QZXMLError::kInvalidPubIdLiteral, startLine);
        }
        if (c == '\r' || c == '\n') {
            TakeLineBreak(nullptr);
        } else {
            ++m_p;
        }
    }
}

// Keeps only the name of the root element. The external identifier and the bracketed part are both
// optional and are skipped, so <!DOCTYPE a> goes directly to the last check.
void QZXMLParser::ParseDoctype() {
    if (NextToken(false) != Token::kName) {
        Fail(QZXMLError::kSyntaxError, m_tokenLine, QZString("Expected root element name"));
    }
    m_document.SetDoctypeName(MakeString(m_name));
    Token token = NextToken(false);
    if (token == Token::kName) {
        if (m_name == "SYSTEM") {
            ReadQuotedLiteral(false);
        } else if (m_name == "PUBLIC") {
            // PUBLIC takes two literals, and only the first is held to the public identifier
            // characters.
            ReadQuotedLiteral(true);
            ReadQuotedLiteral(false);
        } else {
            QZString detail("Expected SYSTEM or PUBLIC. Found \"");
            detail += MakeString(m_name);
            detail += U'"';
            Fail(QZXMLError::kSyntaxError, m_tokenLine, detail);
        }
        // Read again so that token is what follows the identifier: "[" or the closing ">".
        token = NextToken(false);
    }
    if (token == Token::kBracket) {
        // The internal subset is passed over: no declarations are read.
        for (;;) {
            if (m_p == m_end) {
                Fail(QZXMLError::kUnexpectedEOF, m_line);
            }
            // Brackets are not tokenised here; the bytes are passed one at a time up to the first
            // "]", with line breaks counted so that later errors show the right line.
            const char c = *m_p;
            if (c == '\r' || c == '\n') {
                TakeLineBreak(nullptr);
            } else {
                ++m_p;
                if (c == ']') {
                    break;
                }
            }
        }
        token = NextToken(false);
    }
    if (token != Token::kTagClose) {
        Fail(QZXMLError::kSyntaxError, m_tokenLine, QZString("Expected '>'"));
    }
}
