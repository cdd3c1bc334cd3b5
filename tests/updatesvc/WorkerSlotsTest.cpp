// The connection caps.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "updatesvc/server/WorkerSlots.h"

namespace updsvc {
namespace {

using Grant = WorkerSlots::Grant;
using namespace std::chrono_literals;

// The zero timeout makes this a look at the present state, and poll() takes nothing out of the
// descriptor, so a test may ask before and after DrainFreed().
bool Readable(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

TEST(WorkerSlotsTest, CapsEachUserAndTheTotalButNotRootPerUser) {
    // Five slots in total, two per user. Uid 1000 takes two and its third try uses none up; uid
    // 1001 takes one and root two, which makes five, so uid 1002 gets Full although it holds no
    // slot itself.
    WorkerSlots slots(5, 2);
    ASSERT_TRUE(slots.Create());
    EXPECT_EQ(slots.Acquire(1000), Grant::Granted);
    EXPECT_EQ(slots.Acquire(1000), Grant::Granted);
    EXPECT_EQ(slots.Acquire(1000), Grant::UserFull);
    EXPECT_EQ(slots.Acquire(1001), Grant::Granted);
    EXPECT_EQ(slots.Acquire(0), Grant::Granted);
    EXPECT_EQ(slots.Acquire(0), Grant::Granted);  // root is not capped per user
    EXPECT_FALSE(slots.HasRoom());
    EXPECT_EQ(slots.Acquire(1002), Grant::Full);
    EXPECT_EQ(slots.Active(), 5U);

    EXPECT_FALSE(Readable(slots.FreedDescriptor()));
    slots.Release(1000);
    EXPECT_TRUE(Readable(slots.FreedDescriptor()));
    slots.DrainFreed();
    EXPECT_FALSE(Readable(slots.FreedDescriptor()));
    EXPECT_TRUE(slots.HasRoom());
    EXPECT_EQ(slots.Acquire(1000), Grant::Granted);  // a freed user slot is usable again
}

TEST(WorkerSlotsTest, WaitIdleReturnsWhenTheLastWorkerEndsOrTheTimeIsUp) {
    WorkerSlots slots(4, 4);
    ASSERT_TRUE(slots.Create());
    ASSERT_EQ(slots.Acquire(0), Grant::Granted);
    // The slot taken above is still held, so this wait has to run out.
    EXPECT_FALSE(slots.WaitIdle(20ms));
    std::thread worker([&] {
        std::this_thread::sleep_for(50ms);
        slots.Release(0);
    });
    // The release comes after about 50 ms; the 10 s is only an upper bound.
    EXPECT_TRUE(slots.WaitIdle(10s));
    worker.join();
    EXPECT_TRUE(slots.WaitIdle(0ms));
}

}  // namespace
}  // namespace updsvc
