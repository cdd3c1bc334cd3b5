/*
 * Drives the script context through its free functions and through the action runner that the
 * fixture hands out as Host(). A typical test runs one script, then reads its globals back with
 * Eval as a separate evaluation, which works because global state survives from run to run within
 * a test. What a run did besides evaluating is checked in two shared recorders: log for the
 * reported lines and redraws.runs for the redraw count. Those recorders accumulate, so tests
 * either clear the log or compare counts against what came before. The first test does without the
 * fixture because it has to start with no context at all.
 */
#include "script/ZebJSContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "ScriptTestSupport.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSHost.h"

namespace {

using script_test::LogCapture;
using script_test::ScriptTest;

ZebAction Action(const char* script, const char* file = "", int line = 1) {
    return ZebAction(QZString("onMouseDown"), QZString(script), QZString(file), line, ZebAction::kNoInterval);
}

TEST(ZebJSHostTest, DestroyWithoutAContextTouchesNothingAndTheContextCanBeMadeAgain) {
    // The return code tells the two cases apart: -1 when there was nothing to destroy, 0 when a
    // context really was taken down.
    EXPECT_EQ(ZebJSDestroyContext(), -1);
    EXPECT_EQ(ZebJSGetContext(), nullptr);
    EXPECT_FALSE(ZebJSEvaluateScript(QZString("1"), "Console", QZString(), 1, true));
    ASSERT_EQ(ZebJSCreateContext(), 0);
    EXPECT_EQ(ZebGetActionRunner().RunAction(Action("x = 1"), nullptr, "t", true), true);  // it is the runner
    EXPECT_EQ(ZebJSDestroyContext(), 0);
    EXPECT_EQ(ZebJSDestroyContext(), -1);  // a second destroy is harmless
    EXPECT_FALSE(ZebGetActionRunner().RunAction(Action("x = 1"), nullptr, "t", true));  // neutral again
    ASSERT_EQ(ZebJSCreateContext(), 0);
    // typeof is used because it evaluates without an error even if the new global has no x.
    EXPECT_TRUE(ZebJSEvaluateScript(QZString("typeof x"), "Console", QZString(), 1, true));
    EXPECT_EQ(ZebJSDestroyContext(), 0);
}

class ZebJSContextTest : public ScriptTest {};

TEST_F(ZebJSContextTest, AnEmptyActionDoesNothing) {
    // False here does not mean a failure: an empty script also returns false, but without logging
    // anything.
    EXPECT_FALSE(Host().RunAction(Action(""), nullptr, QZString("image1/onMouseDown"), false));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(redraws.runs, 0);  // no collection, so no redraw either
}

TEST_F(ZebJSContextTest, ARunIsLoggedEvaluatedWithTheGlobalAsThisAndFollowedByOneRedraw) {
    // The comparison is stored in a global because the action's own result is just a bool; Eval
    // reads the variable afterwards. The last argument is the quiet flag, and false asks for the
    // info line.
    EXPECT_TRUE(Host().RunAction(Action("var seen = (this === globalThis); var n = 1;"), nullptr,
                                 QZString("image1/onMouseDown"), false));
    EXPECT_EQ(log.Of("info"), std::vector<std::string>{"Running JavaScript for image1/onMouseDown"});
    EXPECT_EQ(Eval("seen"), "true");
    EXPECT_EQ(redraws.runs, 1);
    // Quiet runs leave the line out.
    EXPECT_TRUE(Host().RunAction(Action("n++"), nullptr, QZString("image1/onMouseDown"), true));
    EXPECT_EQ(log.Of("info").size(), 1u);
    EXPECT_EQ(Eval("n"), "2");
}

TEST_F(ZebJSContextTest, TheFileLabelJoinsLabelAndFileAndTheActionsLineIsTheFirst) {
    struct Row {
        const char* file;
        int line;
        const char* fileLabel;
        int errorLine;
    };
    const Row rows[] = {
        {"main.js", 1, "image1/onMouseDown:main.js", 2},
        {"", 10, "image1/onMouseDown", 11},
    };
    for (const Row& row : rows) {
        log.lines.clear();
        EXPECT_FALSE(Host().RunAction(Action("var a = 1;\nthrow new Error('boom');", row.file, row.line),
                                      nullptr, QZString("image1/onMouseDown"), true));
        ASSERT_EQ(log.lines.size(), 1u) << row.file;
        EXPECT_EQ(log.lines[0].kind, "script error");
        EXPECT_EQ(log.lines[0].file, row.fileLabel);
        EXPECT_EQ(log.lines[0].line, row.errorLine);
        EXPECT_NE(log.lines[0].text.find("boom"), std::string::npos);
    }
}

TEST_F(ZebJSContextTest, FailuresAreReportedOnceAndTheContextStaysUsable) {
    // A syntax error: the script error, then the source line with its caret.
    EXPECT_FALSE(Run("\tx = ;", "image1/onMouseDown", "scripts/main.js", 7));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].kind, "script error");
    EXPECT_EQ(log.lines[0].file, "image1/onMouseDown:scripts/main.js");
    EXPECT_EQ(log.lines[0].line, 7);
    // The prefix carries just the base name main.js, while the script error entry above keeps the
    // whole path scripts/main.js.
    const std::string prefix = "image1/onMouseDown [main.js:7] ";
    EXPECT_EQ(log.lines[1].kind, "error");
    const std::string& caret = log.lines[1].text;
    EXPECT_EQ(caret.rfind(prefix, 0), 0u) << caret;
    // The prefix is repeated on each line of the buffer. The tab counts as eight columns and "x =
    // " adds four, so twelve dots put the caret under the semicolon.
    EXPECT_NE(caret.find(":\n" + prefix + "\tx = ;\n" + prefix + "............^"), std::string::npos)
        << caret;

    // A thrown value, a C++ exception at a native, and a silent failure.
    log.lines.clear();
    EXPECT_FALSE(Run("throw 'plain'"));
    EXPECT_EQ(log.lines.size(), 1u);
    log.lines.clear();
    // An exception thrown in C++ arrives as an ordinary script error, so the try block further
    // down can catch it and read its text.
    EXPECT_FALSE(Run("throwNative()"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find("throwNative: it broke"), std::string::npos) << log.lines[0].text;
    EXPECT_TRUE(Run("try { throwNative(); } catch (e) { var caught = String(e); }"));
    EXPECT_NE(Eval("caught").find("it broke"), std::string::npos);
    log.lines.clear();
    // fail() ends the script without an exception: the run returns false, nothing is logged, and
    // the assignment behind it is not reached, so typeof still gives "undefined".
    EXPECT_FALSE(Run("fail(); var after = 1;"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(Eval("typeof after"), "undefined");
    // With no exception to catch, the catch block is skipped and the whole script ends, including
    // the statement after the try.
    EXPECT_TRUE(Run("try { fail(); } catch (e) {} var after2 = 1;") == false);  // not catchable
    EXPECT_EQ(Eval("typeof after2"), "undefined");
    EXPECT_TRUE(Run("var fine = 1"));
}

TEST_F(ZebJSContextTest, TheCompletionValueComesBackAsText) {
    struct Row {
        const char* script;
        bool ok;
        const char* result;  // nullptr: none
    } rows[] = {
        {"1 + 1", true, "2"},
        {"'a' + 'b'", true, "ab"},
        {"var v = 3;", true, nullptr},  // a declaration completes with undefined
        {"undefined", true, nullptr},
        {"null", true, "null"},
        {"({})", true, "[object Object]"},
        {"throw new Error('boom')", false, nullptr},
        {"({toString() { throw 'no text'; }})", false, nullptr},
    };
    // The last row evaluates without trouble, but turning its object into text throws. That counts
    // as a failure of the whole call: false, no result and one script error.
    for (const Row& row : rows) {
        log.lines.clear();
        // Starting from a filled optional shows that the call resets it; otherwise the rows
        // without a result would still hold "stale".
        std::optional<QZString> result = QZString("stale");
        EXPECT_EQ(ZebJSEvaluateScript(QZString(row.script), "Console", QZString(), 1, true, result), row.ok)
            << row.script;
        if (row.result == nullptr) {
            EXPECT_FALSE(result.has_value()) << row.script;
        } else {
            EXPECT_EQ(result.value_or(QZString("<none>")).ToStdString(), row.result) << row.script;
        }
        // A failure is reported once, as for every run.
        EXPECT_EQ(log.Of("script error").size(), row.ok ? 0u : 1u) << row.script;
    }
}

TEST_F(ZebJSContextTest, RedrawsFollowTheAutomaticUpdatesSwitchUnlessForced) {
    Host().SetAutomaticUpdates(false);
    EXPECT_TRUE(Run("var x = 1"));
    EXPECT_EQ(redraws.runs, 0);
    ZebJSForceRedraw();  // what creating an Image does
    EXPECT_TRUE(Run("x = 2"));
    EXPECT_EQ(redraws.runs, 1);
    // The forced redraw is used up by the run that honours it, so the next run with the switch off
    // leaves the count at 1.
    EXPECT_FALSE(ZebJSIsRedrawForced());
    EXPECT_TRUE(Run("x = 3"));
    EXPECT_EQ(redraws.runs, 1);
    ZebJSCollectAndRedraw(Cx());  // before an animation: whatever the switch says
    EXPECT_EQ(redraws.runs, 2);
    Host().SetAutomaticUpdates(true);
    EXPECT_FALSE(Run("x = "));  // a failed run still collects and redraws
    EXPECT_EQ(redraws.runs, 3);
}

TEST_F(ZebJSContextTest, PromiseJobsRunOnceTheOutermostScriptIsDone) {
    EXPECT_TRUE(
        Run("var order = []; Promise.resolve().then(() => order.push('job')); order.push('script');"));
    // The job is queued while the script runs and starts after its last statement, so 'script' is
    // pushed first. This later Eval sees both entries.
    EXPECT_EQ(Eval("order.join()"), "script,job");
}

TEST_F(ZebJSContextTest, ARunawayScriptReachesTheInterruptCallbackWhichNeverStopsItByItself) {
    int interrupts = 0;
    // Returning true lets the script go on. The first two calls give true (1 < 3, 2 < 3) and the
    // third gives false, which ends the loop with the counter at exactly 3.
    Host().SetInterruptHook([&] { return ++interrupts < 3; });
    // Only the hook can end this run; the watchdog must keep calling in while it runs.
    EXPECT_FALSE(Run("var spins = 0; while (true) { spins++; }"));
    EXPECT_EQ(interrupts, 3);
    // At most the engine's own warning that the script was ended, framed as a script line.
    for (const auto& line : log.lines) {
        EXPECT_EQ(line.kind, "script error") << line.text;
        EXPECT_EQ(line.file, "test");
    }
    EXPECT_NE(Eval("spins"), "0");
    // The hook holds a reference to the local counter, so it has to be removed before the test
    // returns; left in place, it would also stop the next interrupted script at once.
    Host().SetInterruptHook(nullptr);
    EXPECT_TRUE(Run("var done = 1"));
}

TEST_F(ZebJSContextTest, RunsMayNestAndTheRuntimesEventsRunThroughTheContext) {
    auto view = std::make_unique<script_test::TestImage>();
    // The runtime takes over the element on registration, so the raw pointer is kept beforehand to
    // reach it later.
    script_test::TestImage* image = view.get();
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    ASSERT_TRUE(runtime.RegisterImage(QZString("img"), std::move(view)));
    // var is hoisted, so on the first run clicked is undefined rather than an error, and
    // (undefined || 0) + 1 gives 1.
    image->SetActionScript(QZString("onMouseDown"), QZString("var clicked = (clicked || 0) + 1;"), QZString(),
                           1);
    EXPECT_TRUE(runtime.TriggerEvent(image, QZString("onMouseDown"), false));
    EXPECT_EQ(Eval("clicked"), "1");
    EXPECT_EQ(log.Of("info"), std::vector<std::string>{"Running JavaScript for img/onMouseDown"});

    // A run inside a run (a modal loop's event): it collects and redraws, its jobs wait for the
    // outermost run, and the outer script goes on with its own objects intact.
    const int before = redraws.runs;
    EXPECT_TRUE(Run(
        "var log = []; var kept = {v: 1};"
        "var inner = runNested('Promise.resolve().then(() => log.push(\\'job\\')); log.push(\\'inner\\')');"
        "log.push('outer ' + kept.v);"));
    EXPECT_EQ(Eval("inner"), "true");
    EXPECT_EQ(Eval("log.join()"), "inner,outer 1,job");
    // One redraw belongs to the nested run and one to the outer run; the Eval calls in between add
    // none.
    EXPECT_EQ(redraws.runs, before + 2);
}

TEST_F(ZebJSContextTest, TooDeepRecursionIsAnErrorNotACrash) {
    // The "+ 1" after the call keeps it out of tail position, so each level really needs its own
    // stack frame until the engine's limit is hit.
    EXPECT_FALSE(Run("function down(n) { return down(n + 1) + 1; } down(0);"));
    EXPECT_EQ(log.Of("script error").size(), 1u);
    EXPECT_TRUE(Run("var ok = 1"));
}

}  // namespace
