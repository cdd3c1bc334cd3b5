/*
 * Follows a log line from the logging call, past the debug level of the installed context, to the
 * installed sink. Sink and context are process-wide, so the fixture installs its own before each
 * test and takes them out afterwards. The recording sink turns each call into a tagged string,
 * which lets a test compare both content and order. Further tests cover the copy on the error
 * output and the route that carries the platform's category lines into the same sink.
 */
#include "core/ZebLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"
#include "platform/ZebCategoryLog.h"

namespace {

std::string Utf8(const CStringW& w) { return QZString(w).ToStdString(); }

// Records what reaches the debug window, in order.
class RecordingSink : public ZebLogSink {
public:
    std::vector<std::string> calls;

    void Print(const CStringW& t) override { calls.push_back("print:" + Utf8(t)); }
    void PrintTimed(const CStringW& t) override { calls.push_back("timed:" + Utf8(t)); }
    void PrintError(const CStringW& t) override { calls.push_back("error:" + Utf8(t)); }
    // The message comes first here, but ZebScriptErrorLine wants the widget first, so w and m
    // change places in the call.
    void PrintScriptError(const CStringW& m, const CStringW& w, const CStringW& f, int line) override {
        calls.push_back("script-error:" +
                        Utf8(ZebScriptErrorLine(QZString(w), QZString(m), QZString(f), line).ToCStringW()));
    }
    void PrintScriptWarning(const CStringW& m, const CStringW& w, const CStringW& f) override {
        calls.push_back("script-warning:" +
                        Utf8(ZebScriptWarningLine(QZString(w), QZString(m), QZString(f)).ToCStringW()));
    }
    void PrintInfo(const CStringW& t) override { calls.push_back("info:" + Utf8(t)); }
    void ShowWindow() override { calls.push_back("show"); }
};

class FixedContext : public ZebLogContext {
public:
    // Level 1 turns logging off, so a test that expects lines has to raise it first.
    int level = 1;
    QZString name;
    int GetDebugLevel() const noexcept override { return level; }
    QZString GetWidgetName() const override { return name; }
};

class ZebLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZebSetLogSink(&sink);
        ZebSetLogContext(&context);
    }
    void TearDown() override {
        // Null brings back the defaults. The sink and the context are members of the fixture and
        // must not stay installed once it is destroyed.
        ZebSetLogSink(nullptr);
        ZebSetLogContext(nullptr);
    }
    RecordingSink sink;
    FixedContext context;
};

TEST_F(ZebLogTest, EachFunctionPassesAtItsLevels) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* name;
        void (*log)();
        Calls expected;
        bool verboseOnly;
    } cases[] = {
        {"print", [] { ZebLogPrint("p %d", 1); }, {"print:p 1"}, false},
        {"log", [] { ZebLog("t %s", "x"); }, {"timed:t x"}, false},
        {"error", [] { ZebLogError("e%c", '!'); }, {"show", "error:e!"}, false},
        {"info", [] { ZebLogInfo("i"); }, {"info:i"}, false},
        {"verbose", [] { ZebLogVerbose("v %u", 3u); }, {"info:v 3"}, true},
        {"script error",
         [] { ZebLogScriptError("main.js", 12, "%s is not defined", "x"); },
         {"script-error:[Clock] x is not defined (main.js: Line 12)"},
         false},
        {"script warning",
         [] { ZebLogScriptWarning("main.js", "slow"); },
         {"script-warning:[Clock] slow (main.js)"},
         false},
    };
    context.name = "Clock";
    for (const Case& c : cases) {
        for (int level : {1, 2, 3, 4}) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            context.level = level;
            sink.calls.clear();
            c.log();
            // Level 1 stops every line, levels 2 and 3 let through everything but the verbose
            // line, and that one needs 4.
            const bool passes = c.verboseOnly ? level == 4 : level != 1;
            EXPECT_EQ(sink.calls, passes ? c.expected : Calls{});
        }
    }
}

TEST_F(ZebLogTest, NothingReachesTheDefaultsBeforeInstallation) {
    // The default context keeps logging off and the neutral sink drops lines; neither may throw.
    ZebSetLogSink(nullptr);
    ZebSetLogContext(nullptr);
    EXPECT_EQ(ZebGetLogContext().GetDebugLevel(), 1);
    EXPECT_TRUE(ZebGetLogContext().GetWidgetName().IsEmpty());
    ZebLogError("%s", "dropped");
    // Printing straight to the sink bypasses the level check and so tests the default sink itself.
    ZebGetLogSink().Print(u"dropped");
    ZebSetLogSink(&sink);
    // The recording sink is back but the default context is still in place, so this line is
    // stopped by the level and not by the sink.
    ZebLogError("%s", "dropped");
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(ZebLogTest, BytesThatAreNotUtf8NeverThrow) {
    context.level = 2;
    // \xE9 alone is not valid UTF-8 and becomes U+FFFD, the bytes EF BF BD expected below. The
    // same goes for the lone \xFF and for \xC3, which lacks its second byte.
    ZebLogPrint("file %s", "/tmp/caf\xE9.txt");
    ZebLogScriptError("bad\xFF.js", 3, "%s", "m\xC3");
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0], "print:file /tmp/caf\xEF\xBF\xBD.txt");
    EXPECT_EQ(sink.calls[1], "script-error:[] m\xEF\xBF\xBD (bad\xEF\xBF\xBD.js: Line 3)");
}

TEST_F(ZebLogTest, OutsideTextPassedAsAnArgumentIsNotInterpreted) {
    context.level = 2;
    const std::string outside = "100% %s %n %x";
    ZebLogError("%s", outside.c_str());
    EXPECT_EQ(sink.calls.back(), "error:" + outside);
}

TEST(ZebLogMirrorTest, StderrMirrorCopiesEveryLineWithItsLevel) {
    // The variable is read once per process, so the check runs in a freshly started child of its
    // own (a forked one would inherit what earlier tests in this process had already read).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern spans all three lines and so fixes their order. The verbose line is there too,
    // and the empty brackets come from a context without a widget name.
    EXPECT_EXIT(
        {
            ::setenv("QUILLOMATICS_LOG_STDERR", "1", 1);
            ZebLogError("boom %d", 7);  // logging is off by default: mirrored all the same
            ZebLogScriptWarning("w.js", "careful");
            ZebLogVerbose("detail");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "\\[error\\] boom 7\n\\[script warning\\] \\[\\] careful \\(w.js\\)\n\\[verbose\\] detail\n");
}

TEST_F(ZebLogTest, PlatformLinesReachTheWindowByTheirLevel) {
    context.level = kZebDebugVerbose;
    // Debug and Info both arrive as info lines, Warning as a timed one, and Critical shows the
    // window before it prints the error.
    ZebCategoryLog("quillomatics.test", ZebCategoryLogLevel::Debug, "d %d", 1);
    ZebCategoryLog("quillomatics.test", ZebCategoryLogLevel::Info, "i");
    ZebCategoryLog("quillomatics.test", ZebCategoryLogLevel::Warning, "w %s", "%s");
    ZebCategoryLog("quillomatics.test", ZebCategoryLogLevel::Critical, "c");
    EXPECT_EQ(sink.calls, (std::vector<std::string>{
                              "info:quillomatics.test: d 1", "info:quillomatics.test: i",
                              "timed:quillomatics.test: w %s", "show", "error:quillomatics.test: c"}));
    context.level = kZebDebugOff;
    sink.calls.clear();
    ZebCategoryLog("quillomatics.test", ZebCategoryLogLevel::Warning, "w");
    EXPECT_TRUE(sink.calls.empty()) << "the debug level decides as for every line";
}

TEST_F(ZebLogTest, ASinkInstalledOverThePlatformRouteOutlivesIt) {
    static std::vector<std::string> lines;
    lines.clear();
    // The lambda captures nothing, so the lines it collects need static storage. The returned
    // value is the sink that was in place before.
    const ZebCategoryLogSink route = ZebSetCategoryLogSink(
        [](const char*, ZebCategoryLogLevel, const char* text) { lines.emplace_back(text); });
    ASSERT_NE(route, nullptr) << "the installed log sink routes the platform's lines";
    // Taking out the log sink removes only its own route; the one set after it stays and still
    // gets the line.
    ZebSetLogSink(nullptr);
    ZebCategoryLog("quillomatics.test", ZebCategoryLogLevel::Warning, "still mine");
    EXPECT_EQ(lines, std::vector<std::string>{"still mine"});
    EXPECT_TRUE(sink.calls.empty());
    // TearDown would leave this sink in place for the same reason, so the test removes it.
    ZebSetCategoryLogSink(nullptr);
}

}  // namespace
