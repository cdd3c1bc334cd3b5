/*
 * Runs the path helpers over tables of input and expected text, streaming each input into the
 * failure message so that a failing row names itself. The tables cover separators, lexical
 * resolution against the working directory, and the split into parent and last component. The
 * closing test covers the conversion to a native string, which reports failure through its return
 * value.
 */
#include "core/ZebPathForms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/TestEnvironment.h"

namespace {

std::string S(const QZString& s) { return s.ToStdString(); }

TEST(ZebPathForms, ScriptAndPlatformForms) {
    struct Case {
        const char* in;
        const char* toScript;
        const char* toPlatform;
    };
    // One trailing slash at most is dropped for the script form, so "/home/a//" keeps one and the
    // root stays "/". In the platform form a backslash becomes a slash, except before a space,
    // where just the space remains.
    const Case cases[] = {
        {"/home/a/My Widgets/", "/home/a/My Widgets", "/home/a/My Widgets/"},
        {"/", "/", "/"},
        {"/home/a", "/home/a", "/home/a"},
        {"/home/a//", "/home/a/", "/home/a//"},
        {"My\\ Widgets/Clock", "My\\ Widgets/Clock", "My Widgets/Clock"},
        {"Images\\bg.png", "Images\\bg.png", "Images/bg.png"},
        {"a\\\\ b", "a\\\\ b", "a/ b"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(ZebPlatformPathToScript(QZString(c.in))), c.toScript) << c.in;
        EXPECT_EQ(S(ZebScriptPathToPlatform(QZString(c.in))), c.toPlatform) << c.in;
    }
}

TEST(ZebPathForms, FullPathIsLexical) {
    const std::string dir = qztest::MakeTempDir("cwd");
    // Relative rows are expected below this directory, so the change must succeed before the first
    // path is resolved.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    struct Case {
        const char* in;
        std::string expected;
    };
    const Case cases[] = {
        {"a/b.txt", dir + "/a/b.txt"},
        {"./a/../b/", dir + "/b/"},
        {"/x//y/./z/..", "/x/y"},
        {"/../..", "/"},
        {"/", "/"},
        {"", ""},
        {"no/such/link/..", dir + "/no/such"},
    };
    for (const Case& c : cases) EXPECT_EQ(S(ZebGetFullPath(QZString(c.in))), c.expected) << c.in;
    EXPECT_EQ(S(ZebResolvePath(QZString("a/"))), dir + "/a");

    // No length limit.
    const std::string deep(5000, 'd');
    EXPECT_EQ(S(ZebGetFullPath(QZString(("/" + deep).c_str()))), "/" + deep);
}

TEST(ZebPathForms, ParentAndLastComponent) {
    struct Case {
        const char* in;
        const char* parent;
        const char* last;
    };
    // A name without a separator is its own parent, and the root is both its own parent and its
    // own last component.
    const Case cases[] = {
        {"/a/b/c.zeb", "/a/b", "c.zeb"},
        {"/a/b/", "/a", "b"},
        {"/usr", "/", "usr"},
        {"/usr/", "/", "usr"},
        {"/", "/", "/"},
        {"//", "/", "/"},
        {"name", "name", "name"},
        {"name/", "name", "name"},
        {"a/b", "a", "b"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(ZebPathGetParent(QZString(c.in))), c.parent) << c.in;
        EXPECT_EQ(S(ZebPathGetLastComponent(QZString(c.in))), c.last) << c.in;
    }
}

TEST(ZebPathForms, PathsHoldingNulNameNothing) {
    // The length is explicit because a plain literal would end at the NUL: 6 characters, the NUL
    // and 4 more make 11.
    const QZString withNul(std::string_view("/tmp/a\0/etc", 11));
    std::string native;
    EXPECT_FALSE(ZebPathToNative(withNul, native));
    EXPECT_FALSE(ZebPathToNative(QZString(), native));
    EXPECT_EQ(S(ZebGetFullPath(withNul)), "");
    EXPECT_TRUE(ZebPathToNative(QZString("/tmp/a b"), native));
    EXPECT_EQ(native, "/tmp/a b");
}

}  // namespace
