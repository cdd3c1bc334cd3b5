/*
 * Checks that a transaction scope makes a group of registry writes appear together or not at all.
 * One store writes inside the scope while a second store on the same database plays another
 * process, and the tests compare what each reads before, during and after. The change token ties
 * the two together: it tells a store whether values it has kept are still valid, is empty while a
 * write is in progress, and moves on after a commit that wrote something.
 */
#include "platform/registry/RegistryTransaction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry/RegistryStore.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Two stores on one database, each with a connection and a cache of its own: `store` writes, and
// `other` stands for any other process.
class RegistryTransactionTest : public testing::Test {
protected:
    RegistryTransactionTest()
        : m_path(qztest::MakeTempDir("transaction") + "/registry.sqlite3"), store(m_path), other(m_path) {}

    // The texts of the values n0..n<count-1> of key W as a store reads them ("-" when missing).
    static std::vector<std::string> Texts(RegistryStore& reader, int count = 3) {
        // Reads go through QueryValue, so they may be answered from what the store has kept in
        // memory; stale entries show up here as wrong texts.
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            const std::optional<RegistryValue> value = reader.QueryValue("W", "n" + std::to_string(i));
            texts.push_back(value ? std::string(value->data.begin(), value->data.end()) : "-");
        }
        return texts;
    }
    void WriteAll(const char* text, int count = 3) {
        for (int i = 0; i < count; ++i) {
            // A failed assertion leaves only this helper, not the test that called it. Outside a
            // scope each of these writes commits on its own.
            ASSERT_TRUE(store.SetValue("W", "n" + std::to_string(i), kRegSz, Bytes(text)));
        }
    }

    // Declared before the stores because members are initialised in this order and both stores
    // open the path.
    std::string m_path;
    RegistryStore store;
    RegistryStore other;
};

using Strings = std::vector<std::string>;

TEST_F(RegistryTransactionTest, OtherProcessesSeeEveryWriteOfACommitAtOnceAndNoneBefore) {
    WriteAll("old");
    // Both have read (and keep) the old values.
    ASSERT_EQ(Texts(store), (Strings{"old", "old", "old"}));
    // Without this read the second store would have nothing kept, and the test could not tell a
    // stale value from a fresh one.
    ASSERT_EQ(Texts(other), (Strings{"old", "old", "old"}));
    const std::optional<RegistryChangeToken> before = other.ChangeToken();
    ASSERT_TRUE(before);
    {
        RegistryTransaction transaction(store);
        WriteAll("new");
        ASSERT_TRUE(store.CreateKey("W\\Sub"));
        EXPECT_EQ(Texts(store), (Strings{"new", "new", "new"})) << "the scope reads its own writes";
        EXPECT_TRUE(store.KeyExists("w\\sub"));
        EXPECT_EQ(Texts(other), (Strings{"old", "old", "old"})) << "nothing is visible before the commit";
        EXPECT_FALSE(other.KeyExists("W\\Sub"));
        EXPECT_FALSE(other.ChangeToken()) << "a write is in progress: nothing read now may be kept";
        // Opening and reading must not wait for the writer, though its transaction is still open.
        RegistryStore starting(m_path);
        EXPECT_EQ(Texts(starting), (Strings{"old", "old", "old"}))
            << "a store opened meanwhile reads at once";
        EXPECT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(Texts(other), (Strings{"new", "new", "new"}));
    EXPECT_TRUE(other.KeyExists("W\\Sub"));
    const std::optional<RegistryChangeToken> after = other.ChangeToken();
    ASSERT_TRUE(after) << "the counter is stable again, so reads are kept again";
    EXPECT_NE(after, before);
    EXPECT_EQ(Texts(store), (Strings{"new", "new", "new"}));
    // Both stores take the token from the same counter, so they agree once the commit is through.
    EXPECT_EQ(store.ChangeToken(), after);
    EXPECT_EQ(RegistryStore(m_path).QueryValue("W", "n2"), (RegistryValue{kRegSz, Bytes("new")}));
}

TEST_F(RegistryTransactionTest, AScopeEndedWithoutCommitLeavesNothingInTheDatabaseOrInMemory) {
    WriteAll("kept");
    ASSERT_EQ(Texts(store), (Strings{"kept", "kept", "kept"}));
    {
        RegistryTransaction transaction(store);
        WriteAll("dropped");
        ASSERT_TRUE(store.DeleteValue("W", "n1"));
        ASSERT_TRUE(store.CreateKey("W\\Dropped"));
        // Shows that the store's own reads had already taken up the changes, so the checks after
        // the scope really test that they are undone.
        ASSERT_EQ(Texts(store), (Strings{"dropped", "-", "dropped"}));
    }
    EXPECT_EQ(Texts(store), (Strings{"kept", "kept", "kept"})) << "what the scope patched in is gone too";
    EXPECT_FALSE(store.KeyExists("W\\Dropped"));
    EXPECT_EQ(Texts(other), (Strings{"kept", "kept", "kept"}));
    EXPECT_TRUE(store.ChangeToken());
    // The store goes on as before: single calls commit on their own again.
    ASSERT_TRUE(store.SetValue("W", "n0", kRegSz, Bytes("later")));
    EXPECT_EQ(Texts(other), (Strings{"later", "kept", "kept"}));
}

TEST_F(RegistryTransactionTest, InnerScopesJoinTheOuterOne) {
    {
        RegistryTransaction outer(store);
        ASSERT_TRUE(store.SetValue("W", "n0", kRegSz, Bytes("a")));
        {
            // The inner commit only hands its result to the outer scope; the outer commit is what
            // stores both writes.
            RegistryTransaction inner(store);
            ASSERT_TRUE(store.SetValue("W", "n1", kRegSz, Bytes("b")));
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(Texts(other), (Strings{"-", "-", "-"})) << "an inner commit stores nothing yet";
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Texts(other), (Strings{"a", "b", "-"}));

    {
        RegistryTransaction outer(store);
        ASSERT_TRUE(store.SetValue("W", "n0", kRegSz, Bytes("c")));
        {
            // Ends without a commit, which fails the whole transaction: the outer scope can no
            // longer write or commit, and "c" is lost along with "d".
            RegistryTransaction inner(store);
            ASSERT_TRUE(store.SetValue("W", "n2", kRegSz, Bytes("d")));
        }
        EXPECT_FALSE(store.SetValue("W", "n1", kRegSz, Bytes("e"))) << "the transaction has failed";
        EXPECT_FALSE(outer.Commit());
    }
    EXPECT_EQ(Texts(other), (Strings{"a", "b", "-"}));
    // The writing store must also forget "c" and "d", leaving the state of the first block.
    EXPECT_EQ(Texts(store), (Strings{"a", "b", "-"}));
}

TEST_F(RegistryTransactionTest, AScopeThatWritesNothingChangesNothing) {
    WriteAll("same");
    ASSERT_EQ(Texts(other), (Strings{"same", "same", "same"}));
    const std::optional<RegistryChangeToken> before = other.ChangeToken();
    ASSERT_TRUE(before);
    {
        RegistryTransaction transaction(store);
        EXPECT_EQ(Texts(store), (Strings{"same", "same", "same"}));
        // An empty path component is refused before anything is written, so it neither fails the
        // transaction nor counts as a change.
        EXPECT_FALSE(store.SetValue("W\\\\bad", "x", kRegSz, {})) << "a refused call";
        EXPECT_TRUE(transaction.Commit());
    }
    // An equal token means that the other store need not read again after a scope that only read.
    EXPECT_EQ(other.ChangeToken(), before) << "what other processes keep stays valid";
}

}  // namespace
