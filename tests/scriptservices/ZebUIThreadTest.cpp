#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ServiceTestSupport.h"
#include "script/services/ZebUIThread.h"

using service_test::LogCapture;
using service_test::ServeUntil;

// Workers post many tasks at once; every task runs exactly once, on the user-interface thread,
// served by Qt's event loop, and each worker's tasks run in the order it posted them.
TEST(ZebUIThreadTest, TasksFromManyThreadsRunOnTheUIThreadInEachPostersOrder) {
    constexpr int kThreads = 8;
    constexpr int kTasksEach = 500;
    std::vector<std::vector<int>> seen(kThreads);  // touched on the user-interface thread only
    int offThread = 0;
    ZebPrepareUIThreadQueue();  // as starting a fetch or a command does
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kTasksEach; ++i) {
                ZebPostToUIThread([&, t, i] {
                    if (!ZebIsUIThread()) ++offThread;
                    seen[t].push_back(i);
                });
            }
        });
    }
    for (std::thread& w : workers) w.join();
    ASSERT_TRUE(ServeUntil([&] {
        std::size_t total = 0;
        for (const auto& s : seen) total += s.size();
        return total == kThreads * kTasksEach;
    }));
    EXPECT_EQ(offThread, 0);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), static_cast<std::size_t>(kTasksEach));
        for (int i = 0; i < kTasksEach; ++i) EXPECT_EQ(s[i], i);
    }
}

// A worker thread is not the user-interface thread; the test's main thread is.
TEST(ZebUIThreadTest, OnlyTheMainThreadIsTheUIThread) {
    EXPECT_TRUE(ZebIsUIThread());
    bool onWorker = true;
    std::thread([&] { onWorker = ZebIsUIThread(); }).join();
    EXPECT_FALSE(onWorker);
}

// A throwing task is logged and dropped; the ones after it run. A task posted by a task waits for
// the next turn, so a task that keeps posting cannot starve the event loop.
TEST(ZebUIThreadTest, AFailingTaskIsLoggedAndTasksPostedByTasksWaitForTheNextTurn) {
    LogCapture log;
    std::vector<std::string> order;
    ZebPostToUIThread([&] {
        order.push_back("first");
        ZebPostToUIThread([&] { order.push_back("posted by first"); });
    });
    ZebPostToUIThread([] { throw std::runtime_error("broken"); });
    ZebPostToUIThread([&] { order.push_back("third"); });
    EXPECT_EQ(ZebRunUIThreadTasks(), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    EXPECT_TRUE(log.Has("error", "broken"));
    ASSERT_TRUE(ServeUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order.back(), "posted by first");
}
