// The message layer between real processes: this test process is the manager, ipc_peer the child
// (or several of them).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ipc/IpcPump.h"
#include "platform/ipc/IpcRuntimeDir.h"
#include "platform/ipcqt/IpcConnection.h"
#include "platform/ipcqt/IpcServer.h"
#include "platform/process/Pidfd.h"
#include "platform/processqt/ChildProcess.h"
#include "tests/ipc/IpcTestNames.h"
#include "tests/ipc/IpcTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace qz;
using namespace std::chrono_literals;
using qztest::Msg;
using qztest::SpinUntil;
using qztest::Text;

namespace {

std::unique_ptr<ChildProcess> StartPeer(const std::vector<std::string>& arguments) {
    auto child = ChildProcess::Spawn(QZ_IPC_PEER, arguments);
    EXPECT_TRUE(child) << "cannot start " << QZ_IPC_PEER;
    return child;
}

// Exit code of a child that must end by itself within the time-out (-1 when it did not); this
// process keeps serving its endpoint meanwhile.
int ExitCode(ChildProcess& child, std::chrono::milliseconds timeout = 10s) {
    if (!SpinUntil([&] { return !child.IsRunning(); }, timeout)) {
        child.Terminate();
        child.WaitForExit(5s);
        return -1;
    }
    return child.ExitStatus()->signaled ? -100 - child.ExitStatus()->code : child.ExitStatus()->code;
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!qztest::FileExists(path)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The resident memory of this process, in bytes (VmRSS); -1 when it cannot be read.
std::int64_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

struct Received {
    IpcMessage message;
    bool sent;
};

// The manager's side: holds the endpoint and records what arrives. A test may answer sends itself.
class IpcProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        IpcServer::Claim claim = IpcServer::ClaimEndpoint(qztest::kEndpoint);
        ASSERT_EQ(claim.status, IpcServer::ClaimStatus::Claimed);
        server = std::move(claim.server);
        server->SetReadyHandler([this](IpcConnection& c) { ready.push_back(c.Id()); });
        server->SetClosedHandler([this](IpcConnection& c) {
            closed.push_back(c.Id());
            receivedBeforeClose = received.size();
        });
        server->SetMessageHandler([this](IpcConnection& from, const IpcMessage& m) -> std::int64_t {
            received.push_back({m, IpcConnection::InSendMessage()});
            return onMessage ? onMessage(from, m) : 0;
        });
    }

    std::size_t Count(IpcKind kind) const {
        return std::count_if(received.begin(), received.end(),
                             [&](const Received& r) { return r.message.kind == kind; });
    }
    const Received* Last(IpcKind kind) const {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->message.kind == kind) return &*it;
        return nullptr;
    }
    // Starts a "serve" child and waits until it has announced itself.
    IpcConnection* StartServingChild() {
        child = StartPeer({"serve"});
        if (!child || !SpinUntil([&] { return Count(IpcKind::WidgetRunning) == 1; }, 10s)) return nullptr;
        return server->Connection(static_cast<std::uint64_t>(Last(IpcKind::WidgetRunning)->message.lParam));
    }

    std::unique_ptr<IpcServer> server;
    std::unique_ptr<ChildProcess> child;
    std::vector<Received> received;
    std::vector<std::uint64_t> ready, closed;
    std::size_t receivedBeforeClose = 0;
    IpcConnection::MessageHandler onMessage;
};

}  // namespace

TEST_F(IpcProcessTest, PostsNeverBlockKeepTheirOrderAndAreWrittenOutBeforeThePosterExits) {
    // 500 posts of 4 KiB are far more than a socket buffer holds. The peer touches the marker after
    // its last post while this process is not reading at all: posting must not have waited for us.
    constexpr int kCount = 500;
    constexpr std::size_t kSize = 4096;
    const std::string marker = qztest::MakeTempDir("burst") + "/posted";
    child = StartPeer({"post-burst", std::to_string(kCount), std::to_string(kSize), marker});
    ASSERT_TRUE(child);
    ASSERT_TRUE(WaitForFile(marker, 10s)) << "posting blocked while the receiver did not read";

    ASSERT_TRUE(SpinUntil([&] { return !closed.empty(); }, 15s));
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(received[i].message.wParam, i);
        ASSERT_EQ(received[i].message.copyData, qztest::BurstText(i, kSize)) << i;
    }
    EXPECT_EQ(receivedBeforeClose, static_cast<std::size_t>(kCount));
    EXPECT_EQ(ExitCode(*child), 0);
}

TEST_F(IpcProcessTest, SendsReturnTheOtherProcesssResult) {
    onMessage = [](IpcConnection&, const IpcMessage& m) -> std::int64_t {
        return m.kind == IpcKind::LumivaneQuery && IpcConnection::InSendMessage() ? 41 : 0;
    };
    IpcConnection* c = StartServingChild();
    ASSERT_NE(c, nullptr);
    // The announcement names the child's own process and arrives carrying its connection as endpoint.
    EXPECT_EQ(Last(IpcKind::WidgetRunning)->message.wParam, child->Pid());
    EXPECT_EQ(c->PeerPid(), child->Pid());

    EXPECT_EQ(c->Send(Msg(IpcKind::ShowWidget, 12, 34)), 12034);
    // The child posts the text back before it answers: that post, and a timer due meanwhile, wait for
    // the event loop; only sends are served inside a send.
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    const std::string text = "Grüße, 世界 🎈 /path with blanks/x.widget";
    EXPECT_EQ(c->Send(Text(IpcKind::TellWidget, text)), static_cast<std::int64_t>(text.size()));
    EXPECT_FALSE(timerRan);
    EXPECT_EQ(Count(IpcKind::TellWidget), 0u);
    ASSERT_TRUE(SpinUntil([&] { return Count(IpcKind::TellWidget) == 1; }, 5s));
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(Last(IpcKind::TellWidget)->message.copyData, text);
    // The child's handler sends back to us while our send waits; we serve it and get its answer + 1.
    EXPECT_EQ(c->Send(Msg(IpcKind::ShowPreferences)), 42);
    ASSERT_NE(Last(IpcKind::LumivaneQuery), nullptr);
    EXPECT_TRUE(Last(IpcKind::LumivaneQuery)->sent);

    ASSERT_TRUE(c->Post(Msg(IpcKind::Quit)));
    EXPECT_EQ(ExitCode(*child), 0);
}

TEST_F(IpcProcessTest, ASendThatTimesOutDoesNotTakeALateAnswerForTheNextOne) {
    IpcConnection* c = StartServingChild();
    ASSERT_NE(c, nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(c->Send(Msg(IpcKind::Lumivane, 1500), 200ms));  // the child sleeps 1.5 s before answering 7
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms);
    EXPECT_EQ(c->Send(Msg(IpcKind::ShowWidget, 2, 3)), 2003);
    c->Post(Msg(IpcKind::Quit));
    EXPECT_EQ(ExitCode(*child), 0);
}

TEST_F(IpcProcessTest, TwoProcessesSendingToEachOtherAtOnceBothGetTheirAnswers) {
    // On "go" the child posts an acknowledgement, then sends to us 50 ms later. Our handler of the
    // acknowledgement does not read for 300 ms and then sends to the child: each process is now
    // blocked in a send to the other, and each must serve the other's send while it waits.
    bool inOwnSend = false, servedDuringOwnSend = false;
    std::optional<std::int64_t> ours;
    onMessage = [&](IpcConnection& from, const IpcMessage& m) -> std::int64_t {
        if (m.kind == IpcKind::Lumivane && !IpcConnection::InSendMessage()) {
            std::this_thread::sleep_for(300ms);
            inOwnSend = true;
            ours = from.Send(Msg(IpcKind::ShowBalloon));
            inOwnSend = false;
        }
        if (m.kind == IpcKind::LumivaneQuery) {
            servedDuringOwnSend = inOwnSend && IpcConnection::InSendMessage();
            return 41;
        }
        return 0;
    };
    IpcConnection* c = StartServingChild();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->Post(Msg(IpcKind::ShowWidget)));
    ASSERT_TRUE(SpinUntil([&] { return Count(IpcKind::TellWidget) == 1; }, 15s));
    EXPECT_EQ(ours, 5);
    EXPECT_TRUE(servedDuringOwnSend);
    const Received* report = Last(IpcKind::TellWidget);
    EXPECT_EQ(report->message.wParam, 41);  // the child's send got our answer
    EXPECT_EQ(report->message.lParam, 1);   // and it served ours meanwhile
    c->Post(Msg(IpcKind::Quit));
    EXPECT_EQ(ExitCode(*child), 0);
}

TEST_F(IpcProcessTest, ASendToAPeerThatDiesReturnsAtOnceAndTheEndIsReported) {
    IpcConnection* c = StartServingChild();
    ASSERT_NE(c, nullptr);
    const std::uint64_t id = c->Id();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(c->Send(Msg(IpcKind::OpenWidget), 20s));  // the child dies in its handler
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ASSERT_TRUE(SpinUntil([&] { return !closed.empty(); }, 5s));
    EXPECT_EQ(closed, std::vector<std::uint64_t>{id});
    EXPECT_EQ(ExitCode(*child), 3);
}

TEST_F(IpcProcessTest, AWaitForAChildServesTheSendsItMakesMeanwhile) {
    onMessage = [](IpcConnection&, const IpcMessage& m) -> std::int64_t {
        return m.kind == IpcKind::LumivaneQuery ? 41 : 0;
    };
    IpcConnection* c = StartServingChild();
    ASSERT_NE(c, nullptr);
    // The child sends to us and exits with the answer; a wait that did not serve would leave it
    // blocked until its time-out.
    ASSERT_TRUE(c->Post(Msg(IpcKind::ShowPreferences)));
    EXPECT_TRUE(IpcPump::WaitForReadable(child->Pidfd(), 4s));
    EXPECT_EQ(ExitCode(*child), 41);
}

TEST_F(IpcProcessTest, MessagesNamingAnotherProcessAreDropped) {
    child = StartPeer({"forge"});
    ASSERT_TRUE(child);
    ASSERT_TRUE(SpinUntil([&] { return !closed.empty(); }, 10s));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message.kind, IpcKind::WidgetClosing);
    EXPECT_EQ(received[0].message.lParam, child->Pid());
    EXPECT_EQ(ExitCode(*child), 0);
}

TEST_F(IpcProcessTest, WhatFailsTheChecksOnArrivalIsDroppedOrEndsTheConnection) {
    const std::string socket = IpcRuntimeDir::Open()->Path() + "/" + qztest::kEndpoint.SocketFileName();
    struct Case {
        const char* mode;
        std::size_t ready;
        std::vector<std::string> texts;  // what reaches the handler
    };
    const Case cases[] = {
        // Bad UTF-8, an unknown kind and text outside copy-data are dropped; the frame above the cap
        // closes the connection, and nothing behind it is read.
        {"checks", 1, {"ok"}},
        // Nothing counts before the greeting.
        {"no-hello", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        received.clear();
        ready.clear();
        closed.clear();
        auto peer = StartPeer({"raw", c.mode, socket});
        ASSERT_TRUE(peer);
        EXPECT_EQ(ExitCode(*peer), 0) << "the connection was not closed";
        qztest::SpinFor(100ms);
        EXPECT_EQ(ready.size(), c.ready);
        std::vector<std::string> texts;
        for (const Received& r : received) texts.push_back(r.message.copyData.value_or("<no text>"));
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(IpcProcessTest, APeerThatPostsWithoutPauseIsHeldBackWhileThisProcessWaits) {
    // Posts are delivered only from the event loop, so during a wait outside it they pile up. Past a
    // cap this process stops reading from that peer, whose writes then stall, instead of holding
    // whatever it is sent.
    constexpr int kHeldMiB = static_cast<int>(IpcConnection::kMaxHeldBytes >> 20);
    static_assert(kHeldMiB + 16 < 200, "the peer gives up flooding after 200 MiB");
    const std::string socket = IpcRuntimeDir::Open()->Path() + "/" + qztest::kEndpoint.SocketFileName();
    auto peer = StartPeer({"flood", socket});
    ASSERT_TRUE(peer);
    EXPECT_TRUE(IpcPump::WaitForReadable(peer->Pidfd(), 30s));
    ASSERT_FALSE(peer->IsRunning());
    const int written = peer->ExitStatus()->code;
    EXPECT_LT(written, kHeldMiB + 16) << "this process went on reading without bound";
    // Nothing is lost: what was written whole arrives once the event loop runs again.
    ASSERT_TRUE(SpinUntil([&] { return !closed.empty(); }, 20s));
    EXPECT_EQ(received.size(), static_cast<std::size_t>(written));
    EXPECT_EQ(Count(IpcKind::TellWidget), received.size());
}

TEST_F(IpcProcessTest, TinyPostsHeldDuringAWaitCostNoMoreThanTheCapAndTheirMemoryComesBack) {
    // Posts without text while this process waits outside its event loop (as a send does): what it
    // holds for the event loop is capped by what holding costs in memory, not by the bytes on the
    // wire, and once the event loop has delivered them the memory is given back.
    constexpr std::int64_t kMiB = 1 << 20;
    std::size_t delivered = 0;
    server->SetMessageHandler([&](IpcConnection&, const IpcMessage&) -> std::int64_t { return ++delivered; });
    const std::string socket = IpcRuntimeDir::Open()->Path() + "/" + qztest::kEndpoint.SocketFileName();
    const std::string countFile = qztest::MakeTempDir("tiny") + "/count";
    const std::int64_t start = ResidentBytes();
    ASSERT_GT(start, 0);
    auto peer = StartPeer({"tiny-flood", socket, countFile});
    ASSERT_TRUE(peer);
    EXPECT_TRUE(IpcPump::WaitForReadable(peer->Pidfd(), 30s));
    ASSERT_FALSE(peer->IsRunning());
    ASSERT_EQ(peer->ExitStatus()->code, 0);
    const std::int64_t holding = ResidentBytes();
    std::size_t written = 0;
    std::ifstream(countFile) >> written;
    EXPECT_LT(written, std::size_t(16) << 20) << "this process went on reading without bound";

    ASSERT_TRUE(SpinUntil([&] { return !closed.empty(); }, 50s));
    EXPECT_EQ(delivered, written);
    qztest::SpinFor(50ms);  // the ended connection goes
    const std::int64_t after = ResidentBytes();
    std::printf(
        "%zu tiny posts held: resident %lld MiB at the start, %lld MiB holding them, %lld MiB after\n",
        written, static_cast<long long>(start / kMiB), static_cast<long long>(holding / kMiB),
        static_cast<long long>(after / kMiB));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's allocator keeps freed memory back on purpose
    EXPECT_LT(holding - start, static_cast<std::int64_t>(IpcConnection::kMaxHeldBytes) + 16 * kMiB);
    EXPECT_LT(after - start, 16 * kMiB) << "the memory of the delivered posts was not given back";
#endif
}

TEST_F(IpcProcessTest, APeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a peer as another user";
    // Let the other user reach the socket at all, so that only the credential check stands in its way.
    // The modes go back afterwards: later tests in this process need the private folder again.
    struct ModeRestorer {
        std::vector<std::pair<std::string, mode_t>> saved;
        ~ModeRestorer() {
            for (const auto& [folder, mode] : saved) ::chmod(folder.c_str(), mode);
        }
    } restorer;
    const std::string dir = IpcRuntimeDir::Open()->Path();
    std::string path = dir;
    while (path.size() > 1 && path != "/tmp") {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) restorer.saved.emplace_back(path, info.st_mode & 07777);
        ::chmod(path.c_str(), 0711);
        path = path.substr(0, path.rfind('/'));
    }
    const std::string socket = dir + "/" + qztest::kEndpoint.SocketFileName();
    ::chmod(socket.c_str(), 0777);
    auto peer = StartPeer({"raw", "foreign", socket});
    ASSERT_TRUE(peer);
    EXPECT_EQ(ExitCode(*peer), 0) << "exit 5: the peer could not reach the socket; 2: it was not turned away";
    qztest::SpinFor(100ms);
    EXPECT_TRUE(ready.empty());
    EXPECT_TRUE(received.empty());
}

TEST_F(IpcProcessTest, ASessionEndSignalEndsTheProcessNormally) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        received.clear();
        auto peer = StartPeer({"session"});
        ASSERT_TRUE(peer);
        ASSERT_TRUE(SpinUntil([&] { return Count(IpcKind::ShowWidget) == 1; }, 10s));
        ASSERT_TRUE(SignalPidfd(peer->Pidfd(), signal));
        ASSERT_TRUE(SpinUntil([&] { return Count(IpcKind::Lumivane) == 1; }, 10s));
        EXPECT_EQ(Last(IpcKind::Lumivane)->message.wParam, signal);
        EXPECT_EQ(ExitCode(*peer), 0);
    }
}

// No endpoint is claimed by this process in the tests below.

TEST(IpcProcessRace, ExactlyOneOfManyManagersStartingAtOnceWins) {
    constexpr int kContenders = 4;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long start = (static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + 300000000LL;
    std::vector<std::unique_ptr<ChildProcess>> contenders;
    for (int i = 0; i < kContenders; ++i) {
        contenders.push_back(StartPeer({"race", std::to_string(start), std::to_string(kContenders)}));
        ASSERT_TRUE(contenders.back());
    }
    std::vector<int> codes;
    for (auto& c : contenders) codes.push_back(ExitCode(*c, 20s));
    std::sort(codes.begin(), codes.end());
    // Three handed their paths over (0) and one manager got all three (10 + 3).
    EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 10 + kContenders - 1}));
}

TEST(IpcProcessWatch, AChildNoticesTheEndOfItsManagerWithinASecond) {
    const std::string dir = qztest::MakeTempDir("watch");
    auto manager = StartPeer({"manager", dir + "/claimed"});
    ASSERT_TRUE(manager);
    ASSERT_TRUE(WaitForFile(dir + "/claimed", 10s));
    auto watcher = StartPeer({"watch", dir + "/watching"});
    ASSERT_TRUE(watcher);
    ASSERT_TRUE(WaitForFile(dir + "/watching", 10s));
    ASSERT_TRUE(manager->Terminate());
    EXPECT_TRUE(watcher->WaitForExit(1000ms));
    EXPECT_EQ(ExitCode(*watcher, 5s), 0);
}
