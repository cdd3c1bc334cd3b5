// The service library stand-in: the order of its callbacks and what each signal calls.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "updatesvc/svc/tovCmnS.h"

namespace updsvc {
namespace {

using namespace std::chrono_literals;

// The callbacks are plain functions, so what they see lives here; each serve starts afresh.
std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::string> g_calls;
// Sent one by one from run(); each waits for the call it should cause, or a moment when none.
struct Step {
    int signal;
    bool calls;
};
std::vector<Step> g_steps;
bool g_startAnswer = true;

void Record(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back(call);
    g_changed.notify_all();
}

bool WaitForCalls(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_changed.wait_for(lock, limit, [count] { return g_calls.size() >= count; });
}

bool Start() {
    Record("start");
    return g_startAnswer;
}
void Stop() { Record("stop"); }
void Shutdown() { Record("shutdown"); }
void NoOp() { Record("noop"); }
void Run() {
    Record("run");
    for (const Step& step : g_steps) {
        std::size_t before = 0;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            before = g_calls.size();
        }
        ::kill(::getpid(), step.signal);
        WaitForCalls(before + 1, step.calls ? 10s : 300ms);
    }
}

std::vector<std::string> Serve(std::vector<Step> steps, bool startAnswer, int& result) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_calls.clear();
    }
    g_steps = std::move(steps);
    g_startAnswer = startAnswer;
    result = svcServiceStart("test", Run, Stop, Shutdown, Start, NoOp);
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

TEST(ServiceLibraryTest, HangUpIsANoOpAndInterruptStops) {
    int result = -1;
    const auto calls = Serve({{SIGHUP, true}, {SIGINT, true}}, true, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "run", "noop", "stop"}));
}

TEST(ServiceLibraryTest, PowerFailureShutsDownAndLaterSignalsAreIgnored) {
    int result = -1;
    const auto calls = Serve({{SIGPWR, true}, {SIGTERM, false}, {SIGINT, false}}, true, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "run", "shutdown"}));
}

TEST(ServiceLibraryTest, FailedStartEndsWithoutRunning) {
    int result = -1;
    const auto calls = Serve({{SIGTERM, true}}, false, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"start"}));
}

}  // namespace
}  // namespace updsvc
