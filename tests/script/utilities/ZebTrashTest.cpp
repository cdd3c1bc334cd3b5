/*
 * Moves items into a trash laid out as a "files" folder with the items and an "info" folder with
 * their descriptions, then counts and empties it. Each test points XDG_DATA_HOME at a new folder,
 * so that the user's own home trash stays out of play, and answers questions through a modal
 * presenter. Items go in through ZebMoveToRecycleBin; ZebGetTrashInfo and ZebEmptyTrash then work
 * on what is stored, even when info files are damaged or orphaned. The last test covers the
 * separate trash of a second volume.
 */
#include "script/utilities/ZebTrash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "core/ZebMessageBox.h"
#include "render/QZModalUI.h"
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

// Read from the environment on each call, so it follows the fixture's setting; the variable must
// be set, because a path cannot be built from a null pointer.
fs::path HomeTrash() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash"; }

class TrashTest : public ::testing::Test {
protected:
    TrashTest() { ZebSetMessageBoxHost(&m_host); }

    // A member, so the variable is set before the constructor body and the test run; "share" does
    // not exist yet and has to be created along with the trash.
    utiltest::ScopedEnv dataHome{"XDG_DATA_HOME", qztest::MakeTempDir("data") + "/share"};
    ~TrashTest() override { ZebSetMessageBoxHost(nullptr); }

    utiltest::ScriptedModal modal;

private:
    ZebModalMessageBoxHost m_host;
};

TEST_F(TrashTest, ItemsMoveIntoTheHomeTrashWithTheirInfo) {
    const fs::path root = qztest::MakeTempDir("items");
    WriteFile(root / "My notes \xC3\xA9.txt", "12345");
    WriteFile(root / "folder" / "inner.txt", "abc");
    WriteFile(root / "outside.txt", "keep");
    // The link itself must move; outside.txt, its target, stays in root.
    fs::create_symlink(root / "outside.txt", root / "link");

    ASSERT_TRUE(
        ZebMoveToRecycleBin({Q(root / "My notes \xC3\xA9.txt"), Q(root / "folder/"), Q(root / "link")}));

    EXPECT_EQ(Listing(root), std::vector<std::string>{"outside.txt"});
    EXPECT_EQ(Listing(HomeTrash() / "files"),
              (std::vector<std::string>{"My notes \xC3\xA9.txt", "folder", "link"}));
    EXPECT_EQ(ReadFile(HomeTrash() / "files" / "folder" / "inner.txt"), "abc");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(HomeTrash() / "files" / "link")));
    EXPECT_EQ(ReadFile(root / "outside.txt"), "keep");

    const std::string info = ReadFile(HomeTrash() / "info" / "My notes \xC3\xA9.txt.trashinfo");
    const std::regex form(
        "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(info, match, form)) << info;
    // The path is percent-encoded byte by byte: a space becomes %20 and the two UTF-8 bytes of the
    // accented letter %C3%A9, while slashes stay. In the home trash the path is absolute.
    EXPECT_EQ(match[1].str(), root.string() + "/My%20notes%20%C3%A9.txt");
    EXPECT_EQ(fs::status(HomeTrash()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(TrashTest, ATakenNameGetsANumberAndNothingInTheTrashIsReplaced) {
    const fs::path root = qztest::MakeTempDir("names");
    WriteFile(root / "a" / "same.txt", "first");
    WriteFile(root / "b" / "same.txt", "second");
    WriteFile(root / "c" / "same.txt", "third");
    // An item left in the trash without its info file holds its name too.
    WriteFile(HomeTrash() / "files" / "same.txt.3", "stale");
    ASSERT_TRUE(
        ZebMoveToRecycleBin({Q(root / "a/same.txt"), Q(root / "b/same.txt"), Q(root / "c/same.txt")}));
    EXPECT_EQ(ReadFile(HomeTrash() / "files" / "same.txt"), "first");
    EXPECT_EQ(ReadFile(HomeTrash() / "files" / "same.txt.2"), "second");
    EXPECT_EQ(ReadFile(HomeTrash() / "files" / "same.txt.3"), "stale");
    // For the third item the plain name and .2 are taken by the first two, and .3 by the stale
    // file, so the search ends at .4.
    EXPECT_EQ(ReadFile(HomeTrash() / "files" / "same.txt.4"), "third");
    EXPECT_EQ(
        Listing(HomeTrash() / "info"),
        (std::vector<std::string>{"same.txt.2.trashinfo", "same.txt.4.trashinfo", "same.txt.trashinfo"}));
}

TEST_F(TrashTest, ItemsThatCannotGoStayAndAreLogged) {
    elements_test::LogCapture log;
    const fs::path root = qztest::MakeTempDir("bad");
    WriteFile(root / "good.txt", "x");
    // Cut at its NUL byte this path would name good.txt, and the wrong item would go to the trash.
    const QZString withNul(std::string_view((root / "good.txt").string() + std::string("\0.bak", 5)));
    EXPECT_FALSE(
        ZebMoveToRecycleBin({Q(root / "missing.txt"), withNul, QZString("/"), Q(root / "good.txt")}));
    EXPECT_FALSE(fs::exists(root / "good.txt"));
    EXPECT_TRUE(fs::exists(HomeTrash() / "files" / "good.txt"));
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0],
              "moveToTrash: " + (root / "missing.txt").string() + ": No such file or directory");
    EXPECT_EQ(log.lines[2], "moveToTrash: /: Invalid argument");
}

TEST_F(TrashTest, CountsAndEmptiesOnlyAfterTheUserAgrees) {
    const fs::path root = qztest::MakeTempDir("count");
    WriteFile(root / "one.txt", std::string(1000, 'a'));
    WriteFile(root / "tree" / "two.txt", std::string(200, 'b'));
    WriteFile(root / "tree" / "sub" / "three.txt", std::string(30, 'c'));
    WriteFile(root / "outside" / "keep.txt", "keep");
    fs::create_directory_symlink(root / "outside", root / "tree" / "sub" / "toOutside");
    ASSERT_TRUE(ZebMoveToRecycleBin({Q(root / "one.txt"), Q(root / "tree")}));
    // Damaged and orphaned info files, and an item without one.
    WriteFile(HomeTrash() / "info" / "one.txt.trashinfo", "\x01garbage\xFF\n[Trash Info\nPath");
    WriteFile(HomeTrash() / "info" / "ghost.trashinfo", "[Trash Info]\nPath=/nowhere\n");
    WriteFile(HomeTrash() / "files" / "orphan.bin", std::string(4, 'd'));
    WriteFile(HomeTrash() / "info" / "notes.txt", "not an info file");

    std::uint64_t items = 0;
    std::uint64_t bytes = 0;
    ASSERT_TRUE(ZebGetTrashInfo(items, bytes));
    // one.txt, tree and orphan.bin: the count goes by the top entries of "files", so the ghost
    // info and notes.txt add nothing.
    EXPECT_EQ(items, 3u);
    // A link counts with the length of its target text, not with the 4 bytes of keep.txt behind
    // it.
    const std::uint64_t linkBytes =
        fs::read_symlink(HomeTrash() / "files/tree/sub/toOutside").string().size();
    EXPECT_EQ(bytes, 1000u + 200u + 30u + 4u + linkBytes);

    modal.answers = {2};  // "Cancel"
    EXPECT_FALSE(ZebEmptyTrash());
    ASSERT_EQ(modal.boxes.size(), 1u);
    EXPECT_EQ(modal.boxes[0].text.ToStdString(),
              "The Trash holds 3 items. Do you want to delete them permanently?");
    EXPECT_EQ(modal.boxes[0].buttons.size(), 2u);
    EXPECT_EQ(Listing(HomeTrash() / "files").size(), 3u);

    modal.answers = {1};  // "Empty Trash"
    EXPECT_TRUE(ZebEmptyTrash());
    EXPECT_TRUE(Listing(HomeTrash() / "files").empty());
    // Info files go even when their item is missing, as ghost.trashinfo shows; a file without that
    // ending is left alone.
    EXPECT_EQ(Listing(HomeTrash() / "info"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(ReadFile(root / "outside" / "keep.txt"), "keep");
    ASSERT_TRUE(ZebGetTrashInfo(items, bytes));
    EXPECT_EQ(items, 0u);
    EXPECT_EQ(bytes, 0u);

    EXPECT_TRUE(ZebEmptyTrash());  // nothing to ask about
    // Still 2: an empty trash returns true without a question.
    EXPECT_EQ(modal.boxes.size(), 2u);
}

TEST_F(TrashTest, AHeadlessRunThatNobodyAnswersEmptiesNothing) {
    const fs::path root = qztest::MakeTempDir("unanswered");
    WriteFile(root / "one.txt", "one");
    WriteFile(root / "two.txt", "two");
    ASSERT_TRUE(ZebMoveToRecycleBin({Q(root / "one.txt"), Q(root / "two.txt")}));

    // Takes the place of the fixture's modal, so the box is printed to stderr and gets no answer.
    utiltest::UnansweredModal unanswered;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ZebEmptyTrash());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The result 0 stands for no choice and must not count as consent, so both files remain.
    EXPECT_NE(printed.find("QUILLOMATICS_MODAL message box: title \"Empty Trash\" text \"The Trash holds 2 "
                           "items. Do you want to delete them permanently?\" buttons [\"Empty Trash\", "
                           "\"Cancel\"] -> 0"),
              std::string::npos)
        << printed;
    EXPECT_EQ(Listing(HomeTrash() / "files"), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_TRUE(modal.boxes.empty());  // the scripted presenter was out of the way
}

// The question stays open as long as the user likes; whatever happens to the trash folder's path
// meanwhile, emptying deletes only inside the trash that was counted.
TEST_F(TrashTest, EmptyingDeletesOnlyInsideTheTrashItCounted) {
    const fs::path elsewhere = qztest::MakeTempDir("elsewhere");
    // The same name as the trashed folder, so deleting by path through the swapped "files" link
    // would hit this picture.
    WriteFile(elsewhere / "Photos" / "keep.jpg", "keep");
    const fs::path root = qztest::MakeTempDir("items");
    WriteFile(root / "Photos" / "old.jpg", "old");
    ASSERT_TRUE(ZebMoveToRecycleBin({Q(root / "Photos")}));

    // While the question is shown, the trash is moved away and one whose "files" leads elsewhere
    // takes its place.
    class SwappingModal final : public QZModalUI::Presenter {
    public:
        SwappingModal(fs::path trash, fs::path target)
            : m_trash(std::move(trash)),
              m_target(std::move(target)),
              m_previous(QZModalUI::SetPresenter(this)) {}
        ~SwappingModal() override { QZModalUI::SetPresenter(m_previous); }
        // Called from within ZebEmptyTrash, after the count and before the deletion, which is the
        // moment the swap is meant for.
        int ShowMessageBox(const QZModalUI::MessageBox&) override {
            fs::rename(m_trash, m_trash.string() + ".moved");
            fs::create_directories(m_trash / "info");
            fs::create_directory_symlink(m_target, m_trash / "files");
            return 1;
        }
        std::optional<QZString> ChooseFile(const QZModalUI::FileRequest&) override { return std::nullopt; }

    private:
        // The paths are declared before m_previous and so are ready when SetPresenter makes this
        // object the active one.
        fs::path m_trash;
        fs::path m_target;
        QZModalUI::Presenter* m_previous;
    } swapping(HomeTrash(), elsewhere);

    EXPECT_TRUE(ZebEmptyTrash());
    EXPECT_EQ(ReadFile(elsewhere / "Photos" / "keep.jpg"), "keep");
    // The trash that was counted is emptied at its new place, so the deletion must not look up the
    // old path again.
    EXPECT_TRUE(Listing(HomeTrash().string() + ".moved/files").empty());
}

TEST_F(TrashTest, NoTrashYetCountsAsEmpty) {
    // Starting at 7 shows that both outputs are written even when there is no trash.
    std::uint64_t items = 7;
    std::uint64_t bytes = 7;
    EXPECT_TRUE(ZebGetTrashInfo(items, bytes));
    EXPECT_EQ(items, 0u);
    EXPECT_EQ(bytes, 0u);
    EXPECT_FALSE(fs::exists(HomeTrash()));
}

TEST_F(TrashTest, ItemsOfAnotherVolumeGoToThatVolumesTrash) {
    const fs::path volume = qztest::MakeTempDir("volume");
    utiltest::WithSecondVolume(volume, [&volume]() -> std::string {
        utiltest::WriteFile(volume / "dir" / "note.txt", "on the volume");
        if (!ZebMoveToRecycleBin({Q(volume / "dir" / "note.txt")})) return "the move failed";
        // The trash at the top of the volume carries the user's id, so users do not share one.
        const fs::path trash = volume / (".Trash-" + std::to_string(::geteuid()));
        if (ReadFile(trash / "files" / "note.txt") != "on the volume") return "not in the volume's trash";
        const std::string info = ReadFile(trash / "info" / "note.txt.trashinfo");
        // Inside a volume's trash the path is relative to the volume's top, which keeps it valid
        // when the volume is mounted elsewhere.
        if (info.find("\nPath=dir/note.txt\n") == std::string::npos) return "info: " + info;
        if (fs::exists(HomeTrash() / "files" / "note.txt")) return "copied into the home trash";
        std::uint64_t items = 0;
        std::uint64_t bytes = 0;
        ZebGetTrashInfo(items, bytes);
        // The text "on the volume" has 13 bytes; the count covers the volume's trash too, not just
        // the home trash.
        if (items != 1 || bytes != 13)
            return "counted " + std::to_string(items) + " / " + std::to_string(bytes);
        return std::string();
    });
}

}  // namespace
