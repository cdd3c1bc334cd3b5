#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "ServiceTestSupport.h"
#include "script/services/ZebRunCommand.h"
#include "script/services/ZebShellProcess.h"

using service_test::LogCapture;
using service_test::ServeUntil;

namespace {

std::string RunCommand(const char* command, std::chrono::milliseconds limit =
                                                std::chrono::milliseconds(ZebShellProcess::kNoTimeLimit)) {
    return ZebRunCommand(QZString(command), limit).ToStdString();
}

// Reaped: no longer a child of this process (a zombie still is one).
bool ProcessGone(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 &&
           errno == ECHILD;
}

}  // namespace

// What the command writes comes back as written: the command text reaches the shell as one
// argument (quotes and backslashes untouched), errors mixed with output in the order written,
// CR LF as LF, nothing trimmed, whatever the exit status.
TEST(ZebRunCommandTest, OutputRoundTrips) {
    LogCapture log;
    struct Row {
        const char* command;
        const char* output;
    } rows[] = {
        {R"(printf '%s' "a\"b\\c 'd'")", R"(a"b\c 'd')"},
        {"echo out; echo err >&2; echo out2", "out\nerr\nout2\n"},
        {R"(printf 'a\r\nb\r\n\r\n')", "a\nb\n\n"},
        {"echo partial; exit 3", "partial\n"},
        {R"(printf '\303\251t\303\251')", "\xc3\xa9t\xc3\xa9"},
        {"true", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(RunCommand(row.command), row.output) << row.command;
    EXPECT_TRUE(log.Has("info", "Executing command: /bin/sh -c echo out; echo err >&2; echo out2"));
}

// The command reads /dev/null, has a session of its own, every signal at its default and unblocked,
// and no descriptor of the engine but the three standard ones, even one opened without
// close-on-exec.
TEST(ZebRunCommandTest, TheCommandStartsClean) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
    ASSERT_GE(leaked, 0);
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, nullptr), 0);

    EXPECT_EQ(RunCommand("cat; echo end"), "end\n");  // stdin at its end at once
    EXPECT_EQ(RunCommand("readlink /proc/$$/fd/0"), "/dev/null\n");
    // Each probe execs in place of the shell, so it sees what the shell was given (3 is the folder
    // ls reads).
    EXPECT_EQ(RunCommand("exec ls /proc/self/fd"), "0\n1\n2\n3\n");
    EXPECT_EQ(RunCommand("exec sed -n 's/^SigBlk:\\t//p' /proc/self/status"), "0000000000000000\n");
    // glibc's posix_spawn leaves its two internal signals (32 and 33) ignored in every child; they
    // are glibc's own business, so only the others count.
    const std::string ignored = RunCommand("exec sed -n 's/^SigIgn:\\t//p' /proc/self/status");
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & ~0x180000000ull, 0u) << ignored;
    EXPECT_EQ(RunCommand(R"x([ "$(cut -d' ' -f6 /proc/$$/stat)" = "$$" ] && echo own session)x"),
              "own session\n");
    ::close(leaked);
}

// The shell is reaped when its output ends, and by the reaper when it closes its output early and
// lives on.
TEST(ZebRunCommandTest, TheShellIsAlwaysReaped) {
    const pid_t direct = std::stoi(RunCommand("echo $$"));
    EXPECT_TRUE(ServeUntil([&] { return ProcessGone(direct); }));

    const pid_t lingering = std::stoi(RunCommand("echo $$; exec >&- 2>&-; sleep 0.3"));
    EXPECT_TRUE(ServeUntil([&] { return ProcessGone(lingering); }));
}

// A background job holding the pipe open does not keep the command running: once the shell has
// ended and its output is read, the call returns.
TEST(ZebRunCommandTest, ADaemonHoldingThePipeIsNotWaitedFor) {
    const std::string out = RunCommand("sleep 1000 & echo $!; echo started");
    const pid_t daemon = std::stoi(out);
    EXPECT_NE(out.find("\nstarted\n"), std::string::npos);
    EXPECT_EQ(::kill(daemon, 0), 0) << "the daemon is left alone";
    ::kill(daemon, SIGKILL);
}

// Output past the cap is cut there and ends the command; a command that outlives the time limit is
// ended with its whole process group and gives what it wrote so far. Each says so in the log.
TEST(ZebRunCommandTest, EndlessOutputAndEndlessCommandsAreEnded) {
    LogCapture log;
    const std::string flood = RunCommand("yes 0123456789abcdef");
    EXPECT_EQ(flood.size(), ZebShellProcess::kMaxOutputBytes);
    EXPECT_EQ(flood.substr(0, 17), "0123456789abcdef\n");
    EXPECT_TRUE(
        log.Has("error", "runCommand: the output passed 16777216 bytes and the command was ended: yes"));

    const std::string started = RunCommand("echo $$; sleep 1000", std::chrono::milliseconds(300));
    const pid_t group = std::stoi(started);
    // Killed at once; its new parent reaps it soon after.
    EXPECT_TRUE(ServeUntil([&] { return ::kill(-group, 0) == -1; })) << "the sleep is gone with its group";
    EXPECT_TRUE(log.Has("error",
                        "runCommand: the command ran longer than 300 ms and was ended: echo $$; sleep 1000"));
}

// Without the shell every command logs the line and gives nothing.
TEST(ZebRunCommandTest, AMissingShellGivesEmptyOutput) {
    LogCapture log;
    const std::string previous = ZebShellProcess::SetShellPath("/nonexistent/bin/sh");
    EXPECT_EQ(RunCommand("echo hi"), "");
    ZebShellProcess::SetShellPath(previous);
    EXPECT_EQ(log.Of("error"),
              std::vector<std::string>{
                  "Cannot find shell (/nonexistent/bin/sh).  You may need to repair your installation."});
}
