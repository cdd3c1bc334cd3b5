// Both ends of the message layer in one process: the claim on the endpoint, finding it, the order of
// posts, results of sends, and the life of an endpoint handle.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/ZebCategoryLog.h"
#include "platform/ipc/IpcPump.h"
#include "platform/ipc/IpcRuntimeDir.h"
#include "platform/ipcqt/IpcConnection.h"
#include "platform/ipcqt/IpcServer.h"
#include "platform/processqt/ChildProcess.h"
#include "tests/ipc/IpcTestNames.h"
#include "tests/ipc/IpcTestSupport.h"

using namespace qz;
using namespace std::chrono_literals;
using qztest::Msg;
using qztest::SpinUntil;
using qztest::Text;

namespace {

// One delivery as the server's handler saw it. sent has to be taken while the handler runs, since
// InSendMessage describes the call in progress.
struct Seen {
    IpcMessage message;
    bool sent;
    std::uint64_t connection;
};

}  // namespace

TEST(IpcLoopback, PostsKeepOrderSendsReturnResultsAndEndpointsAreTheConnections) {
    IpcServer::Claim claim = IpcServer::ClaimEndpoint(qztest::kEndpoint);
    ASSERT_EQ(claim.status, IpcServer::ClaimStatus::Claimed);
    std::vector<Seen> seen;
    std::vector<std::uint64_t> ready;
    claim.server->SetReadyHandler([&](IpcConnection& c) { ready.push_back(c.Id()); });
    // The product is the result a sender gets back, so a send with 6 and 7 must return 42. For
    // posts nobody waits for it.
    claim.server->SetMessageHandler([&](IpcConnection& from, const IpcMessage& m) -> std::int64_t {
        seen.push_back({m, IpcConnection::InSendMessage(), from.Id()});
        return m.wParam * m.lParam;
    });

    auto client = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    ASSERT_TRUE(client);
    // Both ends live in this process, so the peer's pid is our own.
    EXPECT_EQ(client->PeerPid(), ::getpid());
    std::vector<IpcMessage> toClient;
    client->SetMessageHandler([&](IpcConnection&, const IpcMessage& m) -> std::int64_t {
        toClient.push_back(m);
        return 0;
    });

    for (int i = 0; i < 50; ++i) ASSERT_TRUE(client->Post(Text(IpcKind::TellWidget, std::to_string(i), i)));
    // 12345 is a made-up endpoint; the checks below expect the receiving side to have put the
    // connection's id in its place.
    ASSERT_TRUE(client->Post(Msg(IpcKind::WidgetRunning, ::getpid(), 12345)));
    // The test starts no thread to answer, so the send can only return once the server's handler
    // has run while it waits.
    EXPECT_EQ(client->Send(Msg(IpcKind::ShowWidget, 6, 7)), 42);
    // 50 texts, one WidgetRunning and one send make 52. The posts may still be outstanding when
    // Send returns, so the loop has to run for them.
    ASSERT_TRUE(SpinUntil([&] { return seen.size() == 52; }, 5s));

    ASSERT_EQ(ready.size(), 1u);
    const std::uint64_t endpoint = ready[0];
    // The send was served at once; the posts came through the event loop afterwards, in order.
    EXPECT_EQ(seen[0].message.kind, IpcKind::ShowWidget);
    EXPECT_TRUE(seen[0].sent);
    // Index 0 is the send, so post i is at 1 + i: text "0" at 1, text "49" at 50, and
    // WidgetRunning at 51.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(seen[1 + i].message.wParam, i);
        EXPECT_EQ(seen[1 + i].message.copyData, std::to_string(i));
        EXPECT_FALSE(seen[1 + i].sent);
    }
    // The endpoint a child announces is the connection it came on, whatever it wrote there.
    EXPECT_EQ(seen[51].message.kind, IpcKind::WidgetRunning);
    // The id is unsigned and lParam signed, hence the cast before comparing.
    EXPECT_EQ(seen[51].message.lParam, static_cast<std::int64_t>(endpoint));
    EXPECT_EQ(seen[51].connection, endpoint);

    // The other direction, addressed by that handle.
    IpcConnection* child = claim.server->Connection(endpoint);
    // An id resolves to a pointer that is null once the connection is gone, so it is checked
    // before use.
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->PeerRole(), IpcPeerRole::Child);
    ASSERT_TRUE(child->Post(Msg(IpcKind::Lumivane, 1)));
    ASSERT_TRUE(SpinUntil([&] { return toClient.size() == 1; }, 5s));
    EXPECT_EQ(toClient[0].kind, IpcKind::Lumivane);
    EXPECT_EQ(toClient[0].wParam, 1);
}

TEST(IpcLoopback, PostsAreDeliveredInsideAModalLoop) {
    IpcServer::Claim claim = IpcServer::ClaimEndpoint(qztest::kEndpoint);
    ASSERT_EQ(claim.status, IpcServer::ClaimStatus::Claimed);
    int depth = 0;
    // Filled in order of delivery, which makes the nesting visible.
    std::vector<std::pair<std::int64_t, int>> seen;  // wParam, loop depth at delivery
    claim.server->SetMessageHandler([&](IpcConnection&, const IpcMessage& m) -> std::int64_t {
        // The entry is recorded before the nested loop starts. Recorded afterwards, message 0
        // would be missing from the count and the inner wait for 3 could not be met.
        seen.emplace_back(m.wParam, depth);
        if (m.wParam == 0) {
            // A dialog's exec(), a menu, a message box: a nested loop inside a handler.
            ++depth;
            // Messages 1 and 2 have to arrive while the handler for 0 is still on the stack. If
            // delivery were held back until it returned, this wait would run out and both would be
            // recorded at depth 0.
            SpinUntil([&] { return seen.size() == 3; }, 5s);
            --depth;
        }
        return 0;
    });
    auto client = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    ASSERT_TRUE(client);
    for (int i = 0; i < 3; ++i) client->Post(Msg(IpcKind::ShowWidget, i));
    // The count reaches 3 inside the handler, so depth == 0 is needed as well to know that it has
    // returned.
    ASSERT_TRUE(SpinUntil([&] { return seen.size() == 3 && depth == 0; }, 5s));
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, int>>{{0, 0}, {1, 1}, {2, 1}}));
}

TEST(IpcLoopback, TheHandleOfAnEndedConnectionNoLongerResolves) {
    IpcServer::Claim claim = IpcServer::ClaimEndpoint(qztest::kEndpoint);
    ASSERT_EQ(claim.status, IpcServer::ClaimStatus::Claimed);
    // Zero stands for "not reported yet", and the wait below relies on it.
    std::uint64_t readyId = 0, closedId = 0;
    std::size_t postsBeforeEnd = 0, posts = 0;
    claim.server->SetReadyHandler([&](IpcConnection& c) { readyId = c.Id(); });
    claim.server->SetMessageHandler(
        [&](IpcConnection&, const IpcMessage&) -> std::int64_t { return ++posts; });
    // Takes the number of posts handled so far at the moment the end is reported, which is what
    // proves the order.
    claim.server->SetClosedHandler([&](IpcConnection& c) {
        closedId = c.Id();
        postsBeforeEnd = posts;
    });

    auto client = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    ASSERT_TRUE(client);
    for (int i = 0; i < 3; ++i) client->Post(Msg(IpcKind::ShowWidget));
    // The client goes away right after posting, without a flush, and its three posts must still be
    // delivered.
    client.reset();
    ASSERT_TRUE(SpinUntil([&] { return closedId != 0; }, 5s));
    EXPECT_EQ(closedId, readyId);
    EXPECT_EQ(postsBeforeEnd, 3u);  // the end is reported after what came before it
    // The closed handler is still given the connection, so the id may resolve for a moment longer;
    // the lookup is therefore waited for instead of checked once.
    ASSERT_TRUE(SpinUntil([&] { return claim.server->Connection(readyId) == nullptr; }, 5s));
    EXPECT_TRUE(claim.server->Connections().empty());
}

TEST(IpcLoopback, OneClaimAtATime) {
    EXPECT_FALSE(IpcServer::IsClaimed(qztest::kEndpoint));
    IpcServer::Claim first = IpcServer::ClaimEndpoint(qztest::kEndpoint);
    ASSERT_EQ(first.status, IpcServer::ClaimStatus::Claimed);
    EXPECT_TRUE(IpcServer::IsClaimed(qztest::kEndpoint));
    // The claim is exclusive even within one process: a second attempt is told so and gets no
    // share of the endpoint.
    EXPECT_EQ(IpcServer::ClaimEndpoint(qztest::kEndpoint).status, IpcServer::ClaimStatus::HeldByAnother);
    // Destroying the server is what gives the claim up. After that the endpoint counts as free,
    // connecting fails, and a new claim succeeds.
    first.server.reset();
    EXPECT_FALSE(IpcServer::IsClaimed(qztest::kEndpoint));
    EXPECT_FALSE(IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child));
    EXPECT_EQ(IpcServer::ClaimEndpoint(qztest::kEndpoint).status, IpcServer::ClaimStatus::Claimed);
}

TEST(IpcLoopback, ASocketLeftByAnEndedManagerMeansNoManagerAndIsReplaced) {
    // A socket file with nobody listening and nobody holding the lock: what a crash leaves behind.
    auto dir = IpcRuntimeDir::Open();
    ASSERT_TRUE(dir);
    // Asks the runtime directory for the same path the server would use, so the file made below
    // stands exactly in its way.
    const std::optional<sockaddr_un> address = dir->SocketAddress(qztest::kEndpoint.SocketFileName());
    ASSERT_TRUE(address);
    // bind creates the socket file and close does not remove it. listen is never called, so a
    // connection attempt is refused. bind also fails if the path exists, so servers of earlier
    // tests must have removed theirs.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    ::close(stale);

    // Time is measured because the failure alone would not tell an immediate refusal from a wait
    // that ran out.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child));
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              IpcConnection::kConnectWait);  // no waiting for nobody

    // The leftover file would make a plain bind fail with EADDRINUSE, so a successful claim shows
    // that it was cleared away first.
    IpcServer::Claim claim = IpcServer::ClaimEndpoint(qztest::kEndpoint);
    ASSERT_EQ(claim.status, IpcServer::ClaimStatus::Claimed);
    auto client = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    ASSERT_TRUE(client);
    // No message handler is set on this server, yet the send still gets a reply with a value.
    EXPECT_TRUE(client->Send(Msg(IpcKind::ShowWidget)).has_value());
}

TEST(IpcLoopback, RefusesToSendWhatThePeerWouldDrop) {
    IpcServer::Claim claim = IpcServer::ClaimEndpoint(qztest::kEndpoint);
    ASSERT_EQ(claim.status, IpcServer::ClaimStatus::Claimed);
    auto client = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    ASSERT_TRUE(client);
    // The sender checks text and size itself and returns a failure. The last post, exactly at the
    // cap, goes through on the same client, so the refusals before it did not end the connection.
    EXPECT_FALSE(client->Post(Text(IpcKind::TellWidget, "\xed\xa0\x80")));
    EXPECT_FALSE(client->Send(Text(IpcKind::TellWidget, "\xff")));
    EXPECT_FALSE(client->Post(Text(IpcKind::TellWidget, std::string(IpcFrame::kMaxPayload + 1, 'a'))));
    EXPECT_TRUE(client->Post(Text(IpcKind::TellWidget, std::string(IpcFrame::kMaxPayload, 'a'))));
}

TEST(IpcLoopback, TimeOutsTooLongForTheClockMeanNoTimeLimit) {
    IpcServer::Claim claim = IpcServer::ClaimEndpoint(qztest::kEndpoint);
    ASSERT_EQ(claim.status, IpcServer::ClaimStatus::Claimed);
    claim.server->SetMessageHandler(
        [](IpcConnection&, const IpcMessage& m) -> std::int64_t { return m.wParam + 1; });
    auto client = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    ASSERT_TRUE(client);
    // Added to the clock's present these overflow it; they must wait like any long time-out.
    for (std::chrono::milliseconds timeout :
         {std::chrono::milliseconds::max(), std::chrono::milliseconds(std::chrono::hours(24 * 365 * 1000))}) {
        // 1000 years are about 3.15e19 nanoseconds, while a signed 64-bit count ends near 9.22e18,
        // so this overflows a nanosecond clock just as the maximum does.
        SCOPED_TRACE(timeout.count());
        // The handler adds one, so 41 comes back as 42. A deadline that had wrapped into the past
        // would give up at once and return no result.
        EXPECT_EQ(client->Send(Msg(IpcKind::ShowWidget, 41), timeout), 42);
        // One MiB gives Flush something substantial to write, so that the time-out can matter.
        ASSERT_TRUE(client->Post(Text(IpcKind::TellWidget, std::string(1 << 20, 'a'))));
        EXPECT_TRUE(client->Flush(timeout));
        EXPECT_TRUE(claim.server->Flush(timeout));
    }
    // The sum is clamped to the latest time point instead of wrapping round.
    EXPECT_EQ(IpcPump::DeadlineAfter(std::chrono::milliseconds::max()), IpcPump::Clock::time_point::max());
    // A negative time-out gives a deadline that has already passed, not an endless wait.
    const IpcPump::Clock::time_point past = IpcPump::DeadlineAfter(-5ms);
    EXPECT_LE(past, IpcPump::Clock::now());
}

TEST(IpcLoopback, NamesLookUpByTheirRegisteredNames) {
    // Each kind goes to its name and back, which would also fail if two of them shared a name.
    for (IpcKind kind : {IpcKind::Quit, IpcKind::WidgetClosing, IpcKind::ShowWidget, IpcKind::OpenWidget,
                         IpcKind::ReloadWidget, IpcKind::Lumivane, IpcKind::ShowBalloon, IpcKind::TellWidget,
                         IpcKind::ShowPreferences, IpcKind::WidgetRunning, IpcKind::LumivaneQuery})
        EXPECT_EQ(IpcKindFromName(IpcKindName(kind)), kind) << IpcKindName(kind);
    // Pins the exact spelling, which the round trip above cannot notice because it would pass with
    // any unique name.
    EXPECT_STREQ(IpcKindName(IpcKind::WidgetClosing), "QuillomaticseWidgetClosing");
    EXPECT_FALSE(IpcKindFromName("quillomaticsquitmessage"));
    // An unregistered number gives null, so callers have to check before using the entry.
    EXPECT_EQ(IpcLookupKind(999), nullptr);
}

TEST(IpcLoopback, LinesOfTheQtFreeLayersTakeThePlatformLogPath) {
    struct Line {
        ZebCategoryLogLevel level;
        std::string category;
        std::string text;
    };
    // The sink is a plain function pointer, so its lambda cannot capture; it reaches the lines
    // because they are static. They outlive the test for the same reason, hence the clear for
    // repeated runs.
    static std::vector<Line> lines;
    lines.clear();
    const ZebCategoryLogSink previous =
        ZebSetCategoryLogSink([](const char* category, ZebCategoryLogLevel level, const char* text) {
            // Category and text are copied into strings, so the checks do not depend on how long
            // the passed pointers stay valid.
            lines.push_back({level, category, text});
        });
    // Both lines come from the Qt-free layers below the adapters.
    EXPECT_FALSE(IpcConnection::Connect(IpcEndpointName{"bad name", "x"}, IpcPeerRole::Child));
    EXPECT_FALSE(ChildProcess::Spawn("/nonexistent/quillomatics", {}));
    // Put back before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise keep this sink installed for the tests that follow.
    ZebSetCategoryLogSink(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, ZebCategoryLogLevel::Warning);
    EXPECT_EQ(lines[0].category, "quillomatics.ipc");
    // Looks for the telling part only, so the wording around it is free to change; the whole line
    // is printed on failure.
    EXPECT_NE(lines[0].text.find("not a valid endpoint name"), std::string::npos) << lines[0].text;
    EXPECT_EQ(lines[1].level, ZebCategoryLogLevel::Warning);
    EXPECT_EQ(lines[1].category, "quillomatics.process");
    EXPECT_NE(lines[1].text.find("posix_spawn"), std::string::npos) << lines[1].text;
}
