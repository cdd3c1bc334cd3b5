// The process layer: starting with an argument list, reaping, termination through the pidfd, the
// wait that keeps the event loop running, and the watch on another process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/process/Pidfd.h"
#include "platform/processqt/ChildProcess.h"
#include "platform/processqt/ProcessWatch.h"
#include "tests/ipc/IpcTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace qz;
using namespace std::chrono_literals;
using qztest::SpinUntil;

namespace {

// True while `pid` is a child of this process that has not been reaped (running or a zombie);
// looks without reaping it.
bool IsUnreapedChild(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

std::vector<std::string> ReadFields(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    std::string::size_type from = 0, nul;
    while ((nul = all.find('\0', from)) != std::string::npos) {
        fields.push_back(all.substr(from, nul - from));
        from = nul + 1;
    }
    return fields;
}

}  // namespace

TEST(ChildProcess, StartsWithTheArgumentsVerbatimAndInheritsNoHandleOrLaunchToken) {
    ::setenv("XDG_ACTIVATION_TOKEN", "token-of-this-launch", 1);
    ::setenv("DESKTOP_STARTUP_ID", "id-of-this-launch", 1);
    int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(leaked, 0);
    const std::string out = qztest::MakeTempDir("args") + "/out";
    const std::vector<std::string> args = {
        "--child", "/My Widgets/a b.widget", "", "$(touch x); rm -rf ~", "'\"quoted\"'", "é\n2"};
    std::vector<std::string> all = {"args", out};
    all.insert(all.end(), args.begin(), args.end());
    auto child = ChildProcess::Spawn(QZ_IPC_PEER, all);
    ::close(leaked);
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->WaitForExit(10s));
    EXPECT_EQ(child->ExitStatus()->code, 0);
    std::vector<std::string> expected = args;
    expected.push_back("<unset>");
    expected.push_back("0");  // descriptors above standard error
    EXPECT_EQ(ReadFields(out), expected);
}

TEST(ChildProcess, ReportsAProgramThatCannotStart) {
    int error = 0;
    EXPECT_FALSE(ChildProcess::Spawn("/nonexistent/Quillomatics", {"--child", "x"}, &error));
    EXPECT_EQ(error, ENOENT);
}

TEST(ChildProcess, ATerminatedChildIsReapedAndLeavesNoZombie) {
    auto child = ChildProcess::Spawn(QZ_IPC_PEER, {"sleep"});
    ASSERT_TRUE(child);
    const pid_t pid = child->Pid();
    int finished = 0;
    child->SetFinishedHandler([&](const ChildProcess::Exit& e) {
        ++finished;
        EXPECT_TRUE(e.signaled);
        EXPECT_EQ(e.code, SIGKILL);
    });
    EXPECT_TRUE(child->IsRunning());
    ASSERT_TRUE(child->Terminate());
    // Reaped from the event loop, without anyone asking.
    ASSERT_TRUE(SpinUntil([&] { return finished == 1; }, 10s));
    EXPECT_FALSE(IsUnreapedChild(pid));
    EXPECT_FALSE(child->IsRunning());
    // Ended and reaped, its number may already belong to another process: nothing is sent again.
    EXPECT_FALSE(child->Terminate());
    qztest::SpinFor(50ms);
    EXPECT_EQ(finished, 1);
}

TEST(ChildProcess, AChildGivenUpWhileRunningIsStillReaped) {
    auto child = ChildProcess::Spawn(QZ_IPC_PEER, {"sleep"});
    ASSERT_TRUE(child);
    const pid_t pid = child->Pid();
    child.reset();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);  // still our unreaped child, so the number is safe here
    EXPECT_TRUE(SpinUntil([&] { return !IsUnreapedChild(pid); }, 10s));
}

TEST(ChildProcess, TheWaitKeepsTheEventLoopRunning) {
    auto child = ChildProcess::Spawn(QZ_IPC_PEER, {"exit", "7", "300"});
    ASSERT_TRUE(child);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    EXPECT_EQ(child->WaitServingEvents(), ChildProcess::WaitResult::Ended);
    EXPECT_GT(ticks, 3);
    EXPECT_EQ(child->ExitStatus()->code, 7);
    EXPECT_FALSE(child->ExitStatus()->signaled);
}

TEST(ChildProcess, AQuitDuringTheWaitEndsItAndIsAskedForAgain) {
    auto child = ChildProcess::Spawn(QZ_IPC_PEER, {"sleep"});
    ASSERT_TRUE(child);
    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(child->WaitServingEvents(), ChildProcess::WaitResult::QuitRequested);
    EXPECT_TRUE(child->IsRunning());
    // The loop that runs next ends at once, as the quit asked, not after the fallback.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    child->Terminate();
    EXPECT_TRUE(child->WaitForExit(5s));
}

TEST(ChildProcess, AWaitWithATimeOutTooLongForTheClockWaitsForTheEnd) {
    for (std::chrono::milliseconds timeout :
         {std::chrono::milliseconds::max(), std::chrono::milliseconds(std::chrono::hours(24 * 365 * 1000))}) {
        SCOPED_TRACE(timeout.count());
        auto child = ChildProcess::Spawn(QZ_IPC_PEER, {"exit", "5", "100"});
        ASSERT_TRUE(child);
        ASSERT_TRUE(child->WaitForExit(timeout));
        EXPECT_EQ(child->ExitStatus()->code, 5);
    }
}

TEST(ProcessWatch, AProcessThatCannotBeOpenedCountsAsEndedAtOnce) {
    int ended = 0;
    ProcessWatch invalid(ZebUniqueFd(), [&] { ++ended; });
    auto noSuchProcess = ProcessWatch::ForPid(0x3FFFFFFF, [&] { ++ended; });
    EXPECT_EQ(ended, 0);  // reported through the event loop, not from the constructor
    EXPECT_TRUE(SpinUntil([&] { return ended == 2; }, 1s));
    EXPECT_TRUE(invalid.HasEnded());
}

TEST(ProcessWatch, ReportsTheEndOfAWatchedProcessOnce) {
    auto child = ChildProcess::Spawn(QZ_IPC_PEER, {"exit", "0", "100"});
    ASSERT_TRUE(child);
    int ended = 0;
    ProcessWatch watch(OpenPidfd(child->Pid()), [&] { ++ended; });
    ASSERT_TRUE(SpinUntil([&] { return ended == 1; }, 10s));
    qztest::SpinFor(50ms);
    EXPECT_EQ(ended, 1);
}
