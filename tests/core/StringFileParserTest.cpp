/*
 * Runs StringFileParser over short texts and compares each outcome as a single string. Parsed
 * flattens either the filled map or the last log line into text, which lets the tests be plain
 * tables of input and expectation. Parsing adds to the map it is given, but a syntax error empties
 * it and logs the line number.
 */
#include "core/StringFileParser.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/ElementTestSupport.h"

namespace {

// "key=value|" for every entry in map order, or "error <log line>".
std::string Parsed(const std::string& text) {
    elements_test::LogCapture log;
    StringFileParser::Map map;
    // This entry tells adding from replacing: it must still be there after a successful parse and
    // gone after an error.
    map.emplace(QZString("stale"), QZString("entry"));
    const bool ok = StringFileParser(QZString(std::string_view(text))).Parse(map);
    std::string out;
    for (const auto& [key, value] : map) out += key.ToStdString() + "=" + value.ToStdString() + "|";
    if (!ok) {
        EXPECT_TRUE(map.empty());
        return "error " + (log.lines.empty() ? std::string("(no log line)") : log.lines.back());
    }
    EXPECT_TRUE(log.lines.empty());
    return out;
}

TEST(StringFileParser, ParsesEntriesCommentsAndEscapes) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // The expected texts follow the map's order, so "stale" comes after "A" but before "two
    // lines". In the backslash case the parser receives a backslash and an n as two characters.
    const Case cases[] = {
        {"plain", "\"A\" = \"B\";", "A=B|stale=entry|"},
        {"no blanks, last character ';'", "\"A\"=\"B\";\"C\"=\"D\";", "A=B|C=D|stale=entry|"},
        {"blanks and line feeds between tokens", "\n\n  \"A\"\n=\n\"B\"  ;\n", "A=B|stale=entry|"},
        {"comments anywhere outside strings", "/* head */\"A\"/**/=/* x */\"B\";/* tail */",
         "A=B|stale=entry|"},
        {"a comment does not nest", "/* a /* b */ \"A\" = \"B\";", "A=B|stale=entry|"},
        {"slashes, tabs and semicolons inside strings", "\"a/b\t;\" = \"c/*d*/\";",
         "a/b\t;=c/*d*/|stale=entry|"},
        {"line feed inside a string becomes a blank", "\"two\nlines\" = \"x\ny\";",
         "stale=entry|two lines=x y|"},
        {"backslash n becomes a line feed", "\"A\\nB\" = \"first\\nsecond\";",
         "A\nB=first\nsecond|stale=entry|"},
        {"first value stays", "\"A\" = \"1\"; \"A\" = \"2\";", "A=1|stale=entry|"},
        {"empty strings", "\"\" = \"\";", "=|stale=entry|"},
        {"UTF-8 text",
         "\"Close Widget\" = \"Widget schlie\xC3\x9F"
         "en\";",
         "Close Widget=Widget schlie\xC3\x9F"
         "en|stale=entry|"},
        {"empty file", "", "stale=entry|"},
        {"only a comment", "/* nothing */", "stale=entry|"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.what;
}

TEST(StringFileParser, SyntaxErrorsEmptyTheMapAndLogTheLine) {
    struct Case {
        const char* what;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"tab between entries", "\"A\" = \"B\";\n\"C\" = \"D\";\t\"E\" = \"F\";", 2},
        {"carriage return", "\"A\" = \"B\";\r\n", 1},
        {"comment left open", "/* a */ \"A\" = \"B\"; /* b", 1},
        {"string left open", "\"A\" = \"B\";\n\"C\" = \"D", 2},
        {"slash without star", "\"A\" = \"B\"; / \"C\" = \"D\";", 1},
        {"slash as the last character", "\"A\" = \"B\";/", 1},
        {"missing '='", "\"A\" \"B\";", 1},
        {"missing ';'", "\"A\" = \"B\"\n\"C\" = \"D\";", 2},
        {"key not a string", "A = \"B\";", 1},
        {"value not a string", "\"A\" = B;", 1},
        {"entry cut short at the end", "\"A\" = \"B\"", 1},
        {"a lone '='", "=", 1},
        {"star-slash outside a comment", "*/", 1},
        {"error after a broken line", "\"A\" = \"B\";\n\n\n\"C\" = ;", 4},
    };
    for (const Case& c : cases) {
        // The closing line feed is part of the logged text.
        EXPECT_EQ(Parsed(c.text), "error Error reading string file at line " + std::to_string(c.line) + "\n")
            << c.what;
    }
}

}  // namespace
