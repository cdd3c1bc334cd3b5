#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <vector>

#include "platform/codepage/ZebCodePage.h"
#include "platform/codepage/ZebDetectCharset.h"

namespace {

TEST(ZebDetectCharset, FindsTheDeclaredCharset) {
    struct Case {
        std::string text;
        int codePage;
    };
    const Case cases[] = {
        {"<?xml version='1.0' encoding='iso-8859-2'?><widget/>", 28592},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", kZebCodePageUtf8},
        {"<?xml version=1.0 encoding=windows-1251?>\n<widget/>", 1251},
        {"<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\"></HTML>", 932},
        {"\n\n<?xml\nversion='1.0'\nENCODING='Windows-1252'\n?>", 1252},
        // Declared but unknown, or not declared at all.
        {"<?xml version='1.0' encoding='utf-16'?>", -1},
        {"<?xml version='1.0' encoding='koi8-ru'?>", -1},
        {"<widget encoding='iso-8859-2'/>", -1},
        {"<?xml version='1.0' encoding='iso-8859-2'", -1},
        {"", -1},
        // An HTML5 short meta tag is not one of the recognised forms.
        {"<meta charset=\"utf-8\">", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZebDetectCharset(c.text), c.codePage) << c.text;
    }
}

TEST(ZebDetectCharset, GreedyMatchingTakesTheLastDeclaration) {
    EXPECT_EQ(ZebDeclaredCharsetName("<?xml encoding='a'?> <?xml encoding='b'?>"), "b");
    // The capture ends before the last "?>" when no closing quote stops it.
    EXPECT_EQ(ZebDeclaredCharsetName("<?xml encoding=\"utf-8?>"), "utf-8");
    EXPECT_EQ(ZebDeclaredCharsetName("<?xml encoding=windows-1251?>"), "windows-1251");
    // An unquoted meta charset runs on to the last '>', so it names nothing the table knows.
    EXPECT_EQ(ZebDeclaredCharsetName("<meta http-equiv=x content=text/html;charset=utf-8>\n<title>t</title>"),
              "utf-8>\n<title>t</title");
}

// The same three patterns through ICU's backtracking regex engine, on a Latin-1 view of the bytes:
// the reference the scanner must agree with.
std::string ReferenceCapture(const std::string& bytes) {
    const char* patterns[] = {
        "<\\?.*encoding=[\"']([^\"']+).*\\?>",
        "<\\?.*encoding=([^ \\n>]+).*\\?>",
        "<meta +http-equiv.*charset=([^\"']+).*>",
    };
    const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), "ISO-8859-1");
    for (const char* pattern : patterns) {
        UErrorCode status = U_ZERO_ERROR;
        icu::RegexMatcher matcher(icu::UnicodeString(pattern), text, UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL,
                                  status);
        EXPECT_TRUE(U_SUCCESS(status)) << pattern;
        if (matcher.find(status)) {
            const icu::UnicodeString group = matcher.group(1, status);
            std::string latin1(static_cast<size_t>(group.length()), '\0');
            group.extract(0, group.length(), latin1.data(), static_cast<int32_t>(latin1.size()) + 1,
                          "ISO-8859-1");
            return latin1;
        }
    }
    return {};
}

TEST(ZebDetectCharset, AgreesWithABacktrackingRegexEngine) {
    // Texts built around the skeleton of a declaration, with parts dropped, repeated and mixed with
    // noise, so that matches, near misses and competing candidates all occur.
    const std::vector<std::string> noise = {
        "<?", "?>", "?",  "<",     ">", "encoding=", "EnCoDiNg=", "encoding",   "=",        "\"", "'",
        " ",  "  ", "\n", "utf-8", "x", "<meta",     "<META",     "http-equiv", "charset=", ";",  "\xE9",
    };
    const std::vector<std::vector<std::string>> skeletons = {
        {"<?", "xml ", "encoding=", "\"", "utf-8", "\"", " ", "?>"},
        {"<?", "xml ", "ENCODING=", "'", "iso-8859-2", "?>"},
        {"<?", "encoding=", "windows-1251", "?", ">", "?>"},
        {"<meta", " ", "http-equiv", "=x ", "charset=", "Shift_JIS", "\"", ">"},
    };
    std::mt19937 random(20240611);
    int matched = 0;
    for (int round = 0; round < 6000; ++round) {
        std::string text;
        for (const std::string& part : skeletons[random() % skeletons.size()]) {
            if (random() % 4 == 0) {
                text += noise[random() % noise.size()];
            }
            const unsigned roll = random() % 10;
            if (roll == 0) {
                continue;
            }
            text += part;
            if (roll == 1) {
                text += part;
            }
        }
        const std::string expected = ReferenceCapture(text);
        ASSERT_EQ(ZebDeclaredCharsetName(text), expected) << testing::PrintToString(text);
        matched += expected.empty() ? 0 : 1;
    }
    // The generated texts must exercise the matching paths, not only the misses.
    EXPECT_GT(matched, 1000);
}

TEST(ZebDetectCharset, StaysLinearOnHostileInput) {
    // Millions of openers without a declaration: a backtracking engine would need quadratic time
    // here, and a recursive one would exhaust the stack.
    std::string text;
    for (int i = 0; i < 2'000'000; ++i) {
        text += "<?";
    }
    text += "encoding=?>";
    EXPECT_EQ(ZebDetectCharset(text), -1);
    std::string meta(4'000'000, '>');
    meta.insert(0, "<meta http-equiv charset=");
    EXPECT_EQ(ZebDeclaredCharsetName(meta).size(), meta.size() - 26);
}

}  // namespace
