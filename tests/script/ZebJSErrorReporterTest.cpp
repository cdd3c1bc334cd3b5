#include "script/ZebJSErrorReporter.h"

#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"

namespace {

TEST(ZebJSErrorReporterTest, PrefixesFromFileLabelAndLine) {
    struct Row {
        const char* fileName;
        unsigned line;
        bool warning;
        const char* prefix;
    };
    const Row rows[] = {
        {"image1/onMouseDown:scripts/main.js", 7, false, "image1/onMouseDown [main.js:7] "},
        {"image1/onMouseDown:main.js", 7, false, "image1/onMouseDown [onMouseDown:main.js:7] "},
        {"image1/onMouseDown:scripts/main.js", 0, false, "image1/onMouseDown [main.js] "},
        {"Console", 1, false, "Console: "},  // no base: the widget part alone
        {"Global:onLoad", 3, false, "Global: "},
        {":lib/util.js", 4, false, "[util.js:4] "},  // no widget part
        {":lib/util.js", 0, false, "[util.js] "},
        {":plain", 4, false, ""},
        {"", 4, false, ""},
        {nullptr, 4, false, ""},
        {"image1/onMouseDown:scripts/main.js", 7, true, "image1/onMouseDown [main.js:7] warning: "},
        {nullptr, 0, true, "warning: "},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ZebJSErrorPrefix(row.fileName, row.line, row.warning), row.prefix)
            << (row.fileName != nullptr ? row.fileName : "(null)") << " " << row.line;
    }
}

TEST(ZebJSErrorReporterTest, CaretDotsCountColumnsWithTabsToMultiplesOfEight) {
    struct Row {
        const char16_t* line;
        std::size_t offset;
        std::size_t dots;
    };
    const Row rows[] = {
        {u"\tx = ;", 5, 12},                             // eight for the tab, four more
        {u"x = ;", 4, 4},    {u"ab\tc", 3, 8},           // the tab advances from column 2 to 8
        {u"\t\t;", 2, 16},   {u"\U0001F600 = ;", 5, 4},  // a surrogate pair is one column
        {u"x;", 0, 0},       {u"x;", 9, 2},              // an offset past the line stops at its end
    };
    for (const Row& row : rows) {
        const std::u16string line(row.line);
        EXPECT_EQ(ZebJSCaretDots(line.data(), line.size(), row.offset), std::string(row.dots, '.'))
            << "offset " << row.offset;
    }
}

TEST(ZebJSErrorReporterTest, AMessageWithoutAReportIsLoggedAsItStands) {
    script_test::LogCapture log;
    ZebJSErrorReporter(nullptr, "first\nsecond", nullptr);  // no report: the message as it is
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].kind, "error");
    EXPECT_EQ(log.lines[0].text, "first\nsecond");

    // A message with a format directive stays text.
    log.lines.clear();
    ZebJSErrorReporter(nullptr, "100%s %n done", nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "100%s %n done");
}

class ZebJSErrorReportingTest : public script_test::ScriptTest {};

TEST_F(ZebJSErrorReportingTest, AMultiLineMessageGoesOutAsItsLastLineAndAPrefixedBuffer) {
    // No source line (a thrown error): one script error line with the message's last line.
    EXPECT_FALSE(Run("throw new Error('one\\ntwo');", "img/onMouseUp", "a/b.js", 3));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].kind, "script error");
    EXPECT_EQ(log.lines[0].text, "two");
    EXPECT_EQ(log.lines[0].file, "img/onMouseUp:a/b.js");
    EXPECT_EQ(log.lines[0].line, 3);

    // A script's text with a format directive reaches the log as text, in the source line too.
    log.lines.clear();
    EXPECT_FALSE(Run("var s = '%s%s%n'; s = ;", "img/onMouseUp", "", 1));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].text.find("var s = '%s%s%n'; s = ;"), std::string::npos) << log.lines[1].text;
}

}  // namespace
