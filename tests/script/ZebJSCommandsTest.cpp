// The script's shell commands: runCommand's output and its one dropped line feed, and the whole
// round of runCommandInBg: the worker, the completion on the user-interface thread, the target
// variable (also one the script declared with var), the current event and the global action.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScriptTestSupport.h"
#include "core/ZebAction.h"
#include "core/ZebWidgetRuntime.h"
#include "script/services/ZebUIThread.h"

namespace {

using script_test::ScriptTest;

class ZebJSCommandsTest : public ScriptTest {
protected:
    bool ServeUntil(const char* expression) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            ZebRunUIThreadTasks();
            if (Eval(expression) == "true") return true;
            ZebWaitForUIThreadTask(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(ZebJSCommandsTest, RunCommandDropsOneFinalLineFeed) {
    EXPECT_EQ(Eval("JSON.stringify(runCommand('printf \"a\\\\n\\\\n\"'))"), R"("a\n")");
    EXPECT_EQ(Eval("JSON.stringify(runCommand('printf \"a\\\\r\\\\nb\"'))"), R"("a\nb")");
    EXPECT_EQ(Eval("typeof runCommand()"), "undefined");
    EXPECT_EQ(Eval("runCommand('echo \"$((6 * 7))\" 1>&2')"), "42");
}

TEST_F(ZebJSCommandsTest, ABackgroundCommandSetsItsVariableAndRunsTheGlobalAction) {
    ASSERT_TRUE(ZebWidgetRuntime::Instance().SetGlobalAction(
        QZString("onRunCommandInBgComplete"),
        ZebAction(QZString("onRunCommandInBgComplete"),
                  QZString("completions.push(system.event.type + ':' + system.event.data + ':' + output);"),
                  QZString(), 1, ZebAction::kNoInterval)));
    ASSERT_TRUE(
        Run("var output = 'before'; var completions = [];"
            "runCommandInBg('printf \"one\\\\n\\\\n\"', 'output');"
            "runCommandInBg('too', 'many', 'arguments');"));
    EXPECT_EQ(Eval("output"), "before") << "nothing happens before the command has ended";
    ASSERT_TRUE(ServeUntil("completions.length == 1"));
    EXPECT_EQ(Eval("JSON.stringify(completions)"), R"(["runcommandinbgcomplete:output:one\n\n"])");
    ASSERT_TRUE(Run("runCommandInBg('echo fresh', 'undeclared');"));
    ASSERT_TRUE(ServeUntil("completions.length == 2"));
    EXPECT_EQ(Eval("JSON.stringify(undeclared)"), R"("fresh\n")");
}

}  // namespace
