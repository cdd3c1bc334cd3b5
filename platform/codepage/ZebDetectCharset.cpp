#include "platform/codepage/ZebDetectCharset.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "platform/codepage/CharsetCodePageTable.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

char LowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the lower-case ASCII literal stands at pos, letters compared without case.
bool MatchesAt(std::string_view text, std::size_t pos, std::string_view literal) noexcept {
    if (pos > text.size() || text.size() - pos < literal.size()) {
        return false;
    }
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (LowerAscii(text[pos + i]) != literal[i]) {
            return false;
        }
    }
    return true;
}

bool IsQuote(char c) noexcept { return c == '"' || c == '\''; }
bool EndsUnquotedName(char c) noexcept { return c == ' ' || c == '\n' || c == '>'; }

// The capture of "<opener>.*<keyword>[<quote>]([class]+).*<closer>" for a text in which the opener's
// first match ends at `bodyStart` and the closer's last match starts at `closer`. Greedy ".*" makes
// the last keyword that still leaves room for one captured character win; the capture then runs as
// far as its class allows, but must end at or before the closer's last match.
template <typename EndsCapture>
std::string LastCapture(std::string_view text, std::size_t bodyStart, std::size_t closer,
                        std::string_view keyword, bool quoted, EndsCapture endsCapture) {
    const std::size_t prefix = keyword.size() + (quoted ? 1 : 0);
    if (closer == npos || closer < bodyStart + prefix + 1) {
        return {};
    }
    // The capture starts at e + prefix and must start before the closer.
    for (std::size_t e = closer - prefix - 1 + 1; e-- > bodyStart;) {
        if (!MatchesAt(text, e, keyword)) {
            continue;
        }
        if (quoted && !IsQuote(text[e + keyword.size()])) {
            continue;
        }
        const std::size_t start = e + prefix;
        std::size_t end = start;
        while (end < closer && !endsCapture(text[end])) {
            ++end;
        }
        if (end > start) {
            return std::string(text.substr(start, end - start));
        }
    }
    return {};
}

// First position of a lower-case ASCII literal that starts with a character other than a letter,
// at or after `from`, the letters after it compared without case.
std::size_t FindIgnoringCase(std::string_view text, std::string_view literal, std::size_t from = 0) noexcept {
    for (std::size_t pos = from; pos + literal.size() <= text.size(); ++pos) {
        pos = text.find(literal[0], pos);
        if (pos == npos || pos + literal.size() > text.size()) {
            return npos;
        }
        if (MatchesAt(text, pos, literal)) {
            return pos;
        }
    }
    return npos;
}

std::string XmlDeclarationCharset(std::string_view text) {
    const std::size_t opener = text.find("<?");
    if (opener == npos) {
        return {};
    }
    const std::size_t closer = text.rfind("?>");
    std::string name = LastCapture(text, opener + 2, closer, "encoding=", true, IsQuote);
    if (name.empty()) {
        name = LastCapture(text, opener + 2, closer, "encoding=", false, EndsUnquotedName);
    }
    return name;
}

std::string MetaTagCharset(std::string_view text) {
    // The first "<meta" followed by blanks and "http-equiv" opens the only match that can succeed:
    // a later one leaves fewer keywords after it.
    for (std::size_t meta = FindIgnoringCase(text, "<meta"); meta != npos;
         meta = FindIgnoringCase(text, "<meta", meta + 1)) {
        std::size_t pos = meta + 5;
        const std::size_t blanks = pos;
        while (pos < text.size() && text[pos] == ' ') {
            ++pos;
        }
        if (pos == blanks || !MatchesAt(text, pos, "http-equiv")) {
            continue;
        }
        return LastCapture(text, pos + 10, text.rfind('>'), "charset=", false, IsQuote);
    }
    return {};
}

}  // namespace

std::string ZebDeclaredCharsetName(std::string_view bytes) {
    std::string name = XmlDeclarationCharset(bytes);
    if (name.empty()) {
        name = MetaTagCharset(bytes);
    }
    return name;
}

int ZebDetectCharset(std::string_view bytes) noexcept {
    try {
        const std::string name = ZebDeclaredCharsetName(bytes);
        return name.empty() ? -1 : ZebCharsetToCodePage(name);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
