/*
 * Runs the move, copy, write and display-name functions on real files in fresh temporary folders.
 * The fixture connects three things the tests read afterwards: the message box host, which passes
 * replace questions on to a scripted modal with preset answers; the log capture, which shows why
 * an item was refused; and the folder itself. A typical test builds a tree, makes one or more
 * calls, then compares folder listings, so that leftover work files show up as well as lost ones.
 */
#include "script/utilities/ZebFileOperations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/ZebMessageBox.h"
#include "script/utilities/ZebDisplayName.h"
#include "script/utilities/ZebModalMessageBoxHost.h"
#include "tests/core/ElementTestSupport.h"
#include "tests/script/utilities/UtilityTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using utiltest::Listing;
using utiltest::Q;
using utiltest::ReadFile;
using utiltest::WriteFile;

namespace {

class FileOperationsTest : public ::testing::Test {
protected:
    // The body runs after all members exist, m_host included, and the destructor body clears the
    // registration before they are destroyed.
    FileOperationsTest() : root(qztest::MakeTempDir("ops")) { ZebSetMessageBoxHost(&m_host); }
    ~FileOperationsTest() override { ZebSetMessageBoxHost(nullptr); }

    const fs::path root;
    utiltest::ScriptedModal modal;
    elements_test::LogCapture log;

private:
    ZebModalMessageBoxHost m_host;
};

TEST_F(FileOperationsTest, MovesFilesFoldersAndLinksIntoTheDestination) {
    WriteFile(root / "a.txt", "A");
    WriteFile(root / "tree" / "sub" / "b.txt", "B");
    WriteFile(root / "outside" / "keep.txt", "keep");
    // A link that points out of the tree: a move that followed it would carry off or copy
    // outside/keep.txt instead of the link.
    fs::create_directory_symlink(root / "outside", root / "tree" / "toOutside");
    fs::create_symlink("a.txt", root / "relative");
    fs::create_directory(root / "dest");

    // The trailing slash of "tree/" must not lose the name: the folder still arrives as dest/tree.
    EXPECT_TRUE(ZebMoveItems({Q(root / "a.txt"), Q(root / "tree/"), Q(root / "relative")}, Q(root / "dest")));
    EXPECT_EQ(Listing(root), (std::vector<std::string>{"dest", "outside"}));
    EXPECT_EQ(ReadFile(root / "dest" / "a.txt"), "A");
    EXPECT_EQ(ReadFile(root / "dest" / "tree" / "sub" / "b.txt"), "B");
    EXPECT_EQ(fs::read_symlink(root / "dest" / "tree" / "toOutside"), root / "outside");
    // The link text is kept as it is, relative, and not rewritten for the new folder.
    EXPECT_EQ(fs::read_symlink(root / "dest" / "relative"), "a.txt");
    EXPECT_TRUE(modal.boxes.empty());
}

TEST_F(FileOperationsTest, DestinationChecksOfMoveAndCopy) {
    WriteFile(root / "a.txt", "A");
    WriteFile(root / "b.txt", "B");
    // The Part's pair: one source and a destination that does not exist.
    EXPECT_FALSE(ZebMoveItems({Q(root / "a.txt")}, Q(root / "new.txt")));
    // With a single source, copy takes a missing destination as the new file's own name, whereas
    // move above insists on an existing folder.
    EXPECT_TRUE(ZebCopyItems({Q(root / "a.txt")}, Q(root / "new.txt")));
    EXPECT_EQ(ReadFile(root / "new.txt"), "A");
    EXPECT_EQ(ReadFile(root / "a.txt"), "A");
    // new.txt is now a plain file, so two sources have no folder to go into.
    EXPECT_FALSE(ZebCopyItems({Q(root / "a.txt"), Q(root / "b.txt")}, Q(root / "new.txt")));
    EXPECT_FALSE(ZebMoveItems({Q(root / "a.txt")}, Q(root / "b.txt")));
    EXPECT_EQ(log.errors,
              (std::vector<std::string>{"move: destination does not exist or is not a directory",
                                        "copy: destination does not exist or is not a directory",
                                        "move: destination does not exist or is not a directory"}));
    EXPECT_EQ(ReadFile(root / "b.txt"), "B");
}

TEST_F(FileOperationsTest, CopiesTreesWithLinksAsLinks) {
    WriteFile(root / "tree" / "file.txt", "F");
    WriteFile(root / "outside" / "keep.txt", "keep");
    fs::create_directory_symlink(root / "outside", root / "tree" / "toOutside");
    ::chmod((root / "tree" / "file.txt").c_str(), 0640);
    fs::create_directory(root / "dest");
    EXPECT_TRUE(ZebCopyItems({Q(root / "tree")}, Q(root / "dest")));
    EXPECT_EQ(ReadFile(root / "dest" / "tree" / "file.txt"), "F");
    // The copy must keep the source's mode 0640: owner read and write, group read, nothing for
    // others.
    EXPECT_EQ(fs::status(root / "dest" / "tree" / "file.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "dest" / "tree" / "toOutside")));
    EXPECT_EQ(Listing(root / "outside"), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(Listing(root / "dest"), std::vector<std::string>{"tree"});  // no work files left
    EXPECT_EQ(ReadFile(root / "tree" / "file.txt"), "F");
}

TEST_F(FileOperationsTest, AnExistingItemIsReplacedOnlyWhenTheUserSaysSo) {
    struct Case {
        const char* what;
        int answer;  // 1 Replace, 2 Skip, 3 Cancel
        bool result;
        const char* target;
        bool laterMoved;
    };
    // Skipping counts as success and the next item still goes; cancelling, or closing the box,
    // returns false and stops the run, so later.txt stays in src.
    const Case cases[] = {{"replace", 1, true, "new", true},
                          {"skip", 2, true, "old", true},
                          {"cancel", 3, false, "old", false},
                          {"box closed", 0, false, "old", false}};
    for (const Case& c : cases) {
        const fs::path dir = qztest::MakeTempDir(c.what);
        WriteFile(dir / "src" / "same.txt", "new");
        WriteFile(dir / "src" / "later.txt", "later");
        WriteFile(dir / "dest" / "same.txt", "old");
        // This modal takes over from the fixture's for one round. One answer is enough, since only
        // same.txt collides.
        utiltest::ScriptedModal answers;
        answers.answers = {c.answer};
        EXPECT_EQ(ZebMoveItems({Q(dir / "src/same.txt"), Q(dir / "src/later.txt")}, Q(dir / "dest")),
                  c.result)
            << c.what;
        EXPECT_EQ(ReadFile(dir / "dest" / "same.txt"), c.target) << c.what;
        EXPECT_EQ(fs::exists(dir / "dest" / "later.txt"), c.laterMoved) << c.what;
        ASSERT_EQ(answers.boxes.size(), 1u) << c.what;
        EXPECT_EQ(answers.boxes[0].text.ToStdString(),
                  "An item named 'same.txt' already exists in this location. Do you want to replace it?");
        EXPECT_EQ(answers.boxes[0].buttons.size(), 3u);
        // Nothing set aside or half done is left behind.
        EXPECT_EQ(Listing(dir / "dest").size(), c.laterMoved ? 2u : 1u) << c.what;
    }
}

TEST_F(FileOperationsTest, AFolderReplacesAFolderAndACopyReplacesAFile) {
    WriteFile(root / "src" / "tree" / "new.txt", "new");
    WriteFile(root / "dest" / "tree" / "old.txt", "old");
    WriteFile(root / "note.txt", "copy");
    WriteFile(root / "dest" / "note.txt", "was here");
    modal.answers = {1, 1};
    EXPECT_TRUE(ZebMoveItems({Q(root / "src/tree")}, Q(root / "dest")));
    // The old folder is replaced as a whole, not merged: old.txt must be gone.
    EXPECT_EQ(Listing(root / "dest" / "tree"), std::vector<std::string>{"new.txt"});
    EXPECT_TRUE(ZebCopyItems({Q(root / "note.txt")}, Q(root / "dest")));
    EXPECT_EQ(ReadFile(root / "dest" / "note.txt"), "copy");
    EXPECT_EQ(Listing(root / "dest"), (std::vector<std::string>{"note.txt", "tree"}));
}

TEST_F(FileOperationsTest, NothingGoesOntoItselfOrIntoItsOwnTree) {
    WriteFile(root / "tree" / "sub" / "x.txt", "x");
    // The target would be root/tree, the source itself.
    EXPECT_FALSE(ZebMoveItems({Q(root / "tree")}, Q(root)));
    // Moving a folder below itself would cut it off from the root, and copying it there could go
    // on without end; both are refused beforehand.
    EXPECT_FALSE(ZebMoveItems({Q(root / "tree")}, Q(root / "tree" / "sub")));
    EXPECT_FALSE(ZebCopyItems({Q(root / "tree")}, Q(root / "tree" / "sub")));
    EXPECT_FALSE(ZebCopyItems({Q(root / "tree" / "sub" / "x.txt")}, Q(root / "tree" / "sub")));
    // The refusals come before the replace question, although x.txt does exist at its destination.
    EXPECT_TRUE(modal.boxes.empty());
    EXPECT_EQ(Listing(root / "tree" / "sub"), std::vector<std::string>{"x.txt"});
    EXPECT_EQ(ReadFile(root / "tree" / "sub" / "x.txt"), "x");
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0],
              "move: " + (root / "tree").string() + ": the source and the destination are the same");
    EXPECT_EQ(log.lines[1], "move: " + (root / "tree").string() + ": cannot go into its own folder");
}

TEST_F(FileOperationsTest, BadSourcesFailAndTheRestGoes) {
    WriteFile(root / "good.txt", "g");
    fs::create_directory(root / "dest");
    // The path has a NUL after good.txt. Cut short there, it would name the real file, so it has
    // to be refused whole.
    const QZString withNul(std::string_view((root / "good.txt").string() + std::string("\0x", 2)));
    EXPECT_FALSE(
        ZebMoveItems({Q(root / "missing"), withNul, QZString("/"), Q(root / "good.txt")}, Q(root / "dest")));
    EXPECT_EQ(Listing(root / "dest"), std::vector<std::string>{"good.txt"});
    // One line each for the missing path, the NUL path and "/"; good.txt moves although it comes
    // last.
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST_F(FileOperationsTest, MovesToAnotherVolumeCopyThenDelete) {
    WriteFile(root / "tree" / "a.txt", "A");
    fs::create_symlink("a.txt", root / "tree" / "link");
    WriteFile(root / "file.txt", "F");
    const fs::path volume = root / "volume";
    // A rename cannot cross file systems, so the move has to copy and then delete. The lambda
    // returns an empty string for success, else a few words on the failed check.
    utiltest::WithSecondVolume(volume, [&]() -> std::string {
        elements_test::LogCapture childLog;
        if (!ZebMoveItems({Q(root / "tree"), Q(root / "file.txt")}, Q(volume))) return "the move failed";
        if (fs::exists(fs::symlink_status(root / "tree")) || fs::exists(root / "file.txt"))
            return "sources stayed";
        if (ReadFile(volume / "tree" / "a.txt") != "A" || ReadFile(volume / "file.txt") != "F")
            return "content";
        if (fs::read_symlink(volume / "tree" / "link") != "a.txt") return "link";
        if (Listing(volume) != std::vector<std::string>{"file.txt", "tree"}) return "work files left";
        return std::string();
    });
}

TEST(ZebWriteFile, WritesTheBytesAsTheyAre) {
    const fs::path root = qztest::MakeTempDir("write");
    EXPECT_TRUE(ZebWriteFile(Q(root / "lines.txt"), QZString("one\r\ntwo\r\n")));
    EXPECT_EQ(ReadFile(root / "lines.txt"), "one\r\ntwo\r\n");
    // The second text has 6 bytes and the first 10, so a file that was not truncated would show an
    // old tail of 4.
    EXPECT_TRUE(ZebWriteFile(Q(root / "lines.txt"), QZString("caf\xC3\xA9\n")));
    EXPECT_EQ(ReadFile(root / "lines.txt"), "caf\xC3\xA9\n");
    EXPECT_TRUE(ZebWriteFile(Q(root / "empty.txt"), QZString()));
    EXPECT_EQ(fs::file_size(root / "empty.txt"), 0u);
    elements_test::LogCapture log;
    // Missing parent folders are not created.
    EXPECT_FALSE(ZebWriteFile(Q(root / "no" / "such" / "folder.txt"), QZString("x")));
    EXPECT_FALSE(ZebWriteFile(QZString(std::string_view((root / "n.txt").string() + std::string("\0x", 2))),
                              QZString("x")));
    // A path cut at its NUL byte would have created this file.
    EXPECT_FALSE(fs::exists(root / "n.txt"));
}

TEST(ZebGetDisplayName, TheItemsOwnName) {
    const fs::path root = qztest::MakeTempDir("names");
    WriteFile(root / "Clock.widget" / "x", "");
    // The extension stays in the name, and the next line shows that a closing slash changes
    // nothing.
    EXPECT_EQ(ZebGetDisplayName(Q(root / "Clock.widget")).ToStdString(), "Clock.widget");
    EXPECT_EQ(ZebGetDisplayName(Q(root / "Clock.widget/")).ToStdString(), "Clock.widget");
    EXPECT_EQ(ZebGetDisplayName(QZString("/")).ToStdString(), "/");
    // A missing item has no display name, even though its path ends in one.
    EXPECT_EQ(ZebGetDisplayName(Q(root / "missing")).ToStdString(), "");
}

}  // namespace
