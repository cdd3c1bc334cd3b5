#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "WebTestSupport.h"
#include "script/services/ZebUIThread.h"

using namespace service_test;

namespace {

// What the callbacks saw, in order.
struct Completions {
    std::vector<std::string> results;
    std::vector<QZWebRequest*> requests;
    bool offThread = false;
};

void Record(QZWebRequest* request, void* user) {
    auto* seen = static_cast<Completions*>(user);
    if (!ZebIsUIThread()) seen->offThread = true;
    seen->results.push_back(Text(request->GetResult()));
    seen->requests.push_back(request);
}

// Fetches again from its callback until it has three results.
struct Poll {
    std::vector<std::string> results;
};
void PollAgain(QZWebRequest* request, void* user) {
    auto* poll = static_cast<Poll*>(user);
    poll->results.push_back(Text(request->GetResult()));
    if (poll->results.size() < 3) request->FetchAsync(&PollAgain, user);
}

using QZWebRequestAsyncTest = WebTest;

}  // namespace

// The callback runs on the user-interface thread with the finished fetch's outputs; until then
// the request shows those of its previous fetch.
TEST_F(QZWebRequestAsyncTest, TheCompletionRunsOnTheUIThreadWithTheNewValues) {
    server.Route("/first", {.body = "one"});
    server.Route("/second", {.status = 500, .reason = "Oops", .headers = {"X-Second: 2"}, .gate = "g"});
    auto request = Request("/first");
    request->FetchSync();
    request->SetURL(QZString(server.Url("/second").c_str()));
    Completions seen;
    request->FetchAsync(&Record, &seen);
    EXPECT_TRUE(request->IsRunning());
    ASSERT_TRUE(ServeUntil([&] { return server.WaitingAt("g") == 1; }));
    EXPECT_EQ(Text(request->GetResult()), "one");
    EXPECT_EQ(request->GetStatus(), 200);
    server.Release("g");
    ASSERT_TRUE(ServeUntil([&] { return seen.results.size() == 1; }));
    EXPECT_FALSE(seen.offThread);
    EXPECT_EQ(seen.results[0], "Could not load URL");
    EXPECT_EQ(request->GetStatus(), 500);
    EXPECT_EQ(Texts(request->GetResponseHeaders(QZString("X-Second"))), std::vector<std::string>{" 2"});
    EXPECT_FALSE(request->IsRunning());
}

// Five fetches at once: four run, the fifth waits for one of them to end.
TEST_F(QZWebRequestAsyncTest, AtMostFourFetchAtOnce) {
    server.Route("/held", {.body = "x", .gate = "held"});
    server.Route("/free", {.body = "y"});
    Completions seen;
    std::vector<QZRef<QZWebRequest>> requests;
    for (int i = 0; i < 4; ++i) requests.push_back(Request("/held"));
    requests.push_back(Request("/free"));
    for (auto& r : requests) r->FetchAsync(&Record, &seen);
    ASSERT_TRUE(ServeUntil([&] { return server.WaitingAt("held") == 4; }));
    ServeFor(std::chrono::milliseconds(300));
    EXPECT_EQ(server.RequestCount(), 4u) << "the fifth waits";
    EXPECT_TRUE(seen.results.empty());
    server.Release("held");
    ASSERT_TRUE(ServeUntil([&] { return seen.results.size() == 5; }));
    EXPECT_EQ(server.MostActiveConnections(), 4);
}

// A hundred fetches finish in an order the server decides; their callbacks run on the
// user-interface thread in exactly that order, all in the one dispatch that follows.
TEST_F(QZWebRequestAsyncTest, CompletionsRunInTheOrderTheFetchesFinished) {
    constexpr int kCount = 100;
    std::vector<QZRef<QZWebRequest>> requests;
    for (int i = 0; i < kCount; ++i) {
        const std::string path = "/r" + std::to_string(i);
        server.Route(path, {.body = std::to_string(i), .gate = "g" + std::to_string(i)});
        requests.push_back(Request(path));
    }
    Completions seen;
    for (auto& r : requests) r->FetchAsync(&Record, &seen);

    // Without serving the user-interface thread: release one waiting fetch at a time, picked at
    // random, and wait until its worker has queued it (each queues one dispatch task).
    std::mt19937 random(12345);
    std::vector<std::string> finished;
    std::vector<bool> released(kCount, false);
    for (int done = 0; done < kCount; ++done) {
        std::vector<int> waiting;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waiting.empty() && std::chrono::steady_clock::now() < deadline) {
            for (int i = 0; i < kCount; ++i)
                if (!released[i] && server.WaitingAt("g" + std::to_string(i)) == 1) waiting.push_back(i);
            if (waiting.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(waiting.empty());
        const int next = waiting[std::uniform_int_distribution<std::size_t>(0, waiting.size() - 1)(random)];
        released[next] = true;
        server.Release("g" + std::to_string(next));
        finished.push_back(std::to_string(next));
        while (ZebUIThreadTasksQueued() < static_cast<std::size_t>(done + 1) &&
               std::chrono::steady_clock::now() < deadline)
            ZebWaitForUIThreadTask(std::chrono::milliseconds(1));
        ASSERT_EQ(ZebUIThreadTasksQueued(), static_cast<std::size_t>(done + 1));
    }
    EXPECT_TRUE(seen.results.empty());
    ZebDispatchCompletedWebRequests();  // what the first queued task does
    EXPECT_EQ(seen.results, finished);
    EXPECT_FALSE(seen.offThread);
    ZebRunUIThreadTasks();  // the other tasks find nothing left
    EXPECT_EQ(seen.results.size(), static_cast<std::size_t>(kCount));
}

// A cancelled fetch never calls back, whether it was still fetching or already queued, and leaves
// the request as it was; the request can be fetched again at once.
TEST_F(QZWebRequestAsyncTest, ACancelledFetchNeverCallsBack) {
    server.Route("/held", {.body = "late", .gate = "held"});
    server.Route("/quick", {.body = "quick"});
    server.Route("/now", {.body = "now"});
    Completions seen;

    auto inFlight = Request("/held");
    inFlight->FetchAsync(&Record, &seen);
    ASSERT_TRUE(ServeUntil([&] { return server.WaitingAt("held") == 1; }));
    inFlight->Cancel();
    EXPECT_FALSE(inFlight->IsRunning());

    const std::size_t before = ZebUIThreadTasksQueued();
    auto queued = Request("/quick");
    queued->FetchAsync(&Record, &seen);
    // Its worker has queued it once it posts the dispatch (not served here, so it stays queued).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ZebUIThreadTasksQueued() == before && std::chrono::steady_clock::now() < deadline)
        ZebWaitForUIThreadTask(std::chrono::milliseconds(10));
    ASSERT_GT(ZebUIThreadTasksQueued(), before);
    queued->Cancel();

    server.Release("held");
    ServeUntil([&] { return server.ActiveConnections() == 0; });
    ServeFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(seen.results.empty());
    EXPECT_EQ(inFlight->GetStatus(), 0);
    EXPECT_EQ(Text(inFlight->GetResult()), "");

    // Reset while fetching, then a new fetch of the same request: only the new one counts.
    auto reused = Request("/held");
    server.Route("/held2", {.body = "late", .gate = "held2"});
    reused->SetURL(QZString(server.Url("/held2").c_str()));
    reused->FetchAsync(&Record, &seen);
    ASSERT_TRUE(ServeUntil([&] { return server.WaitingAt("held2") == 1; }));
    reused->Reset();
    reused->SetURL(QZString(server.Url("/now").c_str()));
    EXPECT_EQ(Text(reused->FetchSync()), "now");
    server.Release("held2");
    reused->FetchAsync(&Record, &seen);
    ASSERT_TRUE(ServeUntil([&] { return seen.results.size() == 1; }));
    EXPECT_EQ(seen.results[0], "now");
    EXPECT_EQ(reused->GetResponseHeaders(QZString("Content-Length")).size(), 2u)
        << "the two fetches since Reset";
}

// A callback may fetch the same request again (polling), even when nobody else holds it: the
// fetch's own reference keeps it alive; a chain that stops ends cleanly.
TEST_F(QZWebRequestAsyncTest, ACallbackMayFetchAgainAndTheFetchKeepsTheRequestAlive) {
    server.Route("/poll", {.body = "tick"});
    Poll poll;
    QZWebRequest* request = Request("/poll").Detach();
    request->FetchAsync(&PollAgain, &poll);
    request->Release();  // only the fetch holds it now
    ASSERT_TRUE(ServeUntil([&] { return poll.results.size() == 3; }));
    ServeFor(std::chrono::milliseconds(200));
    EXPECT_EQ(poll.results, (std::vector<std::string>{"tick", "tick", "tick"}));
    EXPECT_EQ(server.RequestCount(), 3u);
}

// A synchronous fetch of a request whose asynchronous fetch runs cancels that one.
TEST_F(QZWebRequestAsyncTest, ASynchronousFetchCancelsTheAsynchronousOne) {
    server.Route("/held", {.body = "late", .gate = "held"});
    server.Route("/sync", {.body = "sync"});
    Completions seen;
    auto request = Request("/held");
    request->FetchAsync(&Record, &seen);
    ASSERT_TRUE(ServeUntil([&] { return server.WaitingAt("held") == 1; }));
    request->SetURL(QZString(server.Url("/sync").c_str()));
    EXPECT_EQ(Text(request->FetchSync()), "sync");
    server.Release("held");
    ServeUntil([&] { return server.ActiveConnections() == 0; });
    ServeFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(seen.results.empty());
    EXPECT_EQ(Text(request->GetResult()), "sync");
}
