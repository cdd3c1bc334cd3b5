/*
 * Exercises folder deletion and the path checks on real files in temporary folders. Most tests
 * build a small tree with Write, make the call and then look at the disk: what was named must be
 * gone, and what lay beside it or behind a link must remain. Refusals are also checked through the
 * captured log. The case where deletion cannot finish runs in a forked child, because it may alter
 * the mount namespace.
 */
#include "core/ZebDeleteFolderTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/ZebFileTests.h"
#include "platform/ZebUniqueFd.h"
#include "tests/core/ElementTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Missing parent folders are made first, so a caller can name a nested file directly. The
// temporary stream closes at the end of its statement, so the text is on file when the function
// returns.
void Write(const fs::path& path, const std::string& text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

QZString Q(const fs::path& path) { return QZString(path.string().c_str()); }

// The path, a NUL character and more text.
QZString WithNul(const fs::path& path) {
    // The explicit length of 3 keeps the NUL, at which a plain C string would end. Code that cut
    // the result there would act on the existing folder itself.
    return QZString(std::string_view(path.string() + std::string("\0/x", 3)));
}

TEST(ZebDeleteFolderTree, DeletesTheTreeButNothingALinkPointsAt) {
    const fs::path root = qztest::MakeTempDir("del");
    const fs::path outside = root / "outside";
    Write(outside / "keep.txt", "precious");
    const fs::path tree = root / "Clock.widget";
    Write(tree / "Contents" / "main.zeb");
    Write(tree / "Contents" / "Images" / "a.png");
    fs::create_directories(tree / "empty");
    // The three links lead to a folder, to a file and to nothing. Each must go as a link, without
    // its target being touched.
    fs::create_directory_symlink(outside, tree / "Contents" / "linkToOutside");
    fs::create_symlink(outside / "keep.txt", tree / "fileLink");
    fs::create_symlink(root / "gone", tree / "dangling");
    // A name that is not UTF-8 and a deep chain of folders.
    Write(tree / std::string("caf\xE9.txt"));
    fs::path deep = tree;
    for (int i = 0; i < 200; ++i) deep /= "d";
    Write(deep / "leaf");

    EXPECT_TRUE(ZebDeleteFolderTree(Q(tree)));
    // symlink_status does not follow links, so a link left in the folder's place would be noticed
    // too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    std::ifstream kept(outside / "keep.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "precious");
}

TEST(ZebDeleteFolderTree, ALinkGivenAsTheFolderIsRemovedItself) {
    const fs::path root = qztest::MakeTempDir("del");
    Write(root / "target" / "keep.txt");
    fs::create_directory_symlink(root / "target", root / "link");
    EXPECT_TRUE(ZebDeleteFolderTree(Q(root / "link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
    EXPECT_TRUE(fs::exists(root / "target" / "keep.txt"));
}

TEST(ZebDeleteFolderTree, RefusesFilesAndMissingPathsAndSaysWhy) {
    elements_test::LogCapture log;
    const fs::path root = qztest::MakeTempDir("del");
    Write(root / "file.txt");
    EXPECT_FALSE(ZebDeleteFolderTree(Q(root / "file.txt")));
    EXPECT_TRUE(fs::exists(root / "file.txt"));
    EXPECT_FALSE(ZebDeleteFolderTree(Q(root / "missing")));
    // Cut at the NUL, this path would name root, and the whole temporary folder would be deleted.
    EXPECT_FALSE(ZebDeleteFolderTree(WithNul(root)));
    EXPECT_TRUE(fs::exists(root));
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "delete: " + (root / "file.txt").string() + ": Not a directory");
    EXPECT_EQ(log.lines[1], "delete: " + (root / "missing").string() + ": No such file or directory");
}

TEST(ZebDeleteFolderTree, AtAnOpenFolderOnlyOneOfItsOwnItemsGoes) {
    const fs::path root = qztest::MakeTempDir("del");
    Write(root / "open" / "tree" / "inner.txt");
    Write(root / "open" / "other" / "keep.txt");
    Write(root / "keep.txt");
    ZebUniqueFd folder(::open((root / "open").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.Valid());
    // The folder moves; its descriptor still names it.
    fs::rename(root / "open", root / "moved");
    // These names stand for the parent, the folder itself, an item one level further down, "tree"
    // followed by a NUL and more text, and nothing at all. None is the plain name of an item in
    // the folder, so each is refused, and "tree" must still be there for the call after the loop.
    for (const std::string& name : {std::string(".."), std::string("."), std::string("other/keep.txt"),
                                    std::string("tree\0x", 6), std::string()}) {
        EXPECT_FALSE(ZebDeleteFolderTreeAt(folder.Get(), name, "shown")) << name;
    }
    EXPECT_TRUE(ZebDeleteFolderTreeAt(folder.Get(), "tree", "shown"));
    EXPECT_FALSE(fs::exists(root / "moved" / "tree"));
    EXPECT_TRUE(fs::exists(root / "moved" / "other" / "keep.txt"));
    EXPECT_TRUE(fs::exists(root / "keep.txt"));
}

TEST(ZebDeleteFolderTree, WhatCannotBeDeletedStays) {
    const fs::path root = qztest::MakeTempDir("del");
    const fs::path tree = root / "tree";
    Write(tree / "locked" / "inner.txt");
    Write(tree / "free.txt");
    // Differs from the child's 0 for success and 1 for failure, so the parent can tell a skipped
    // run from a result.
    constexpr int kSkipped = 77;
    // In a child: a folder whose entries cannot go. Without write permission on it, or for root (who
    // deletes anyway) a read-only file system mounted there, in a mount namespace of the child's own.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string locked = (tree / "locked").string();
        if (::geteuid() == 0) {
            // The order matters. The child first gets its own namespace, then makes its mounts
            // private so that nothing spreads back to the parent. The tmpfs starts writable,
            // because it hides the earlier inner.txt and needs a file of its own before it turns
            // read-only.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", locked.c_str(), "tmpfs", 0, "size=64k") != 0 ||
                ::close(::open((locked + "/inner.txt").c_str(), O_CREAT | O_WRONLY, 0600)) != 0 ||
                ::mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                ::_exit(kSkipped);
            }
        } else {
            ::chmod(locked.c_str(), 0500);
        }
        elements_test::LogCapture log;
        const bool deleted = ZebDeleteFolderTree(Q(tree));
        // One line is expected for the whole call, beginning with the path of the tree. The child
        // reports through its exit status, since its memory is not shared with the parent.
        const bool logged =
            log.lines.size() == 1 && log.lines[0].rfind("delete: " + tree.string() + ": ", 0) == 0;
        ::_exit(!deleted && logged ? 0 : 1);
    }
    // If the fork or the wait fails, -1 stays here, and that does not read as a normal exit, so
    // the test fails.
    int status = -1;
    ::waitpid(pid, &status, 0);
    ::chmod((tree / "locked").c_str(), 0700);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped) {
        GTEST_SKIP() << "needs a mount namespace of its own (root) for a read-only file system";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    // The parent sees the file written at the start, as a tmpfs would exist only in the child's
    // namespace.
    EXPECT_TRUE(fs::exists(tree / "locked" / "inner.txt"));
    // An item that cannot go must not keep its siblings from being deleted.
    EXPECT_FALSE(fs::exists(tree / "free.txt"));
}

TEST(ZebFileTests, ItemsFoldersAndLinks) {
    const fs::path root = qztest::MakeTempDir("items");
    Write(root / "f");
    fs::create_directory(root / "d");
    fs::create_directory_symlink(root / "d", root / "dl");
    fs::create_symlink(root / "gone", root / "dangling");
    EXPECT_TRUE(ZebItemExists(Q(root / "f")));
    EXPECT_FALSE(ZebIsDirectory(Q(root / "f")));
    EXPECT_TRUE(ZebIsDirectory(Q(root / "d")));
    // ZebIsDirectory follows links, so a link to a folder counts as one. ZebItemExists looks at
    // the link itself, which is why the dangling link exists but is no folder.
    EXPECT_TRUE(ZebIsDirectory(Q(root / "dl")));
    EXPECT_TRUE(ZebItemExists(Q(root / "dangling")));
    EXPECT_FALSE(ZebIsDirectory(Q(root / "dangling")));
    EXPECT_FALSE(ZebItemExists(Q(root / "missing")));
    EXPECT_FALSE(ZebItemExists(QZString()));
    EXPECT_FALSE(ZebIsDirectory(WithNul(root)));
}

}  // namespace
