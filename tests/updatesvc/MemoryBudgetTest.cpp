// The budget for the bytes the copies of program files hold: in all, per user, and what a
// request's hold gives back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "tests/support/TestEnvironment.h"
#include "tests/updatesvc/support/TestFiles.h"
#include "tests/updatesvc/support/TestSigner.h"
#include "updatesvc/server/MemoryBudget.h"

namespace updsvc {
namespace {

using Grant = MemoryBudget::Grant;
using Hold = MemoryBudget::Hold;

TEST(MemoryBudgetTest, CapsEachUserAndTheTotalButNotRootPerUser) {
    MemoryBudget budget(10, 4);
    std::optional<Hold> first(std::in_place, budget, 1000);
    EXPECT_TRUE(first->Reserve(3));
    EXPECT_TRUE(first->Reserve(4));  // raised by one
    EXPECT_TRUE(first->Reserve(2));  // less than held: nothing changes
    EXPECT_EQ(first->Bytes(), 4U);
    EXPECT_FALSE(first->Reserve(5));
    EXPECT_EQ(first->Refusal(), Grant::UserFull);
    EXPECT_EQ(first->Wanted(), 5U);
    EXPECT_EQ(first->Bytes(), 4U);  // a refused raise keeps what was held

    Hold second(budget, 1000);
    EXPECT_FALSE(second.Reserve(1));  // the user's share is taken
    EXPECT_EQ(second.Refusal(), Grant::UserFull);
    Hold other(budget, 1001);
    EXPECT_TRUE(other.Reserve(4));
    Hold root(budget, 0);
    EXPECT_TRUE(root.Reserve(2));  // root has no share of its own, only the total
    EXPECT_EQ(budget.Held(), 10U);
    Hold third(budget, 1002);
    EXPECT_FALSE(third.Reserve(1));
    EXPECT_EQ(third.Refusal(), Grant::Full);
    Hold moreRoot(budget, 0);
    EXPECT_FALSE(moreRoot.Reserve(1));  // root counts towards the total
    EXPECT_EQ(moreRoot.Refusal(), Grant::Full);

    first.reset();  // the request ended
    EXPECT_EQ(budget.Held(), 6U);
    EXPECT_EQ(budget.HeldBy(1000), 0U);
    EXPECT_TRUE(third.Reserve(1));
    EXPECT_TRUE(second.Reserve(3));  // the user's share is free again, up to the total
    EXPECT_EQ(budget.HeldBy(1000), 3U);
    EXPECT_EQ(budget.Held(), 10U);
}

// A sparse file takes no room on disk but its whole size in the copy: it is refused before it
// is copied, and a refused or a finished request gives its bytes back.
TEST(MemoryBudgetTest, LoadAsksForTheFileSizeBeforeCopying) {
    const std::string dir = qztest::MakeTempDir("budget");
    const test::TestSigner& signer = test::TestSigner::TestKey();
    const std::string bytes = signer.SignBinary(std::string(5000, 'p'));
    test::WriteFile(dir + "/program", bytes);
    const std::string sparse = dir + "/sparse";
    test::WriteFile(sparse, "");
    ASSERT_EQ(::truncate(sparse.c_str(), 64 << 20), 0);

    MemoryBudget budget(1 << 20, 1 << 20);
    VerifiedProgram::Limits limits;
    limits.maxBytes = 1 << 30;
    VerifiedProgram::Failure failure;
    {
        Hold hold(budget, 1000);
        limits.allowance = &hold;
        EXPECT_FALSE(VerifiedProgram::Load(sparse, limits, failure, signer.PublicKey()));
        EXPECT_EQ(failure.refusal, VerifiedProgram::Refusal::OverBudget);
        EXPECT_EQ(hold.Wanted(), 64U << 20);
        EXPECT_EQ(budget.Held(), 0U);
    }
    {
        Hold hold(budget, 1000);
        limits.allowance = &hold;
        std::optional<VerifiedProgram> program =
            VerifiedProgram::Load(dir + "/program", limits, failure, signer.PublicKey());
        ASSERT_TRUE(program);
        EXPECT_EQ(budget.HeldBy(1000), bytes.size());
    }
    EXPECT_EQ(budget.Held(), 0U);
}

}  // namespace
}  // namespace updsvc
