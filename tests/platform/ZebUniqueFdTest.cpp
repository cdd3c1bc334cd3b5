// The one owner of a file descriptor: closed exactly once, by whoever holds it last, and closing
// leaves errno as the failed call before it set it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/ZebUniqueFd.h"

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(ZebUniqueFd, TheLastOwnerClosesTheDescriptorOnce) {
    const int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    std::vector<ZebUniqueFd> owners;
    {
        ZebUniqueFd first(raw);
        ZebUniqueFd second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(first.Get(), -1);
        ZebUniqueFd third;
        third = std::move(second);
        third = std::move(third);  // a self-move keeps the descriptor
        EXPECT_EQ(third.Get(), raw);
        third.Reset(raw);  // taking the descriptor it already holds closes nothing
        EXPECT_TRUE(IsOpen(raw));
        owners.push_back(std::move(third));
    }
    EXPECT_TRUE(IsOpen(raw));
    owners.clear();
    EXPECT_FALSE(IsOpen(raw));

    // Released, the descriptor is the caller's again.
    ZebUniqueFd held(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held);
    const int released = held.Release();
    held.Reset();
    EXPECT_TRUE(IsOpen(released));
    ::close(released);

    // A negative descriptor (a failed open) is held as empty.
    EXPECT_FALSE(ZebUniqueFd(-5));
    EXPECT_EQ(ZebUniqueFd(-5).Get(), -1);
}

TEST(ZebUniqueFd, ClosingKeepsTheErrnoOfTheFailedCallBeforeIt) {
    ZebUniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    // What a retry loop does: the old descriptor is closed as the result of the new call is taken.
    fd.Reset(::open("/nonexistent/quillomatics", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fd);
}
