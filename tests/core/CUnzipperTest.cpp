/*
 * Packs small zip archives into throwaway folders, unpacks them with CUnzipper and compares the
 * tree, bytes, modes and error texts that come out. The first test maps entry names by table,
 * without an archive; the rest run OpenZip and then UnzipTo on real files and list the sandbox
 * around the target folder. The table-driven refusals check both a fragment of the error text and
 * that listing, so a refusal for the wrong reason, or one that comes after an unexpected write, is
 * noticed. Each case makes its own sandbox, so the files of one do not show in the listing of
 * another.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CUnzipper.h"
#include "core/ZebDeleteFolderTree.h"
#include "core/ZebZipEntryName.h"
#include "tests/core/ZipWriter.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qztest::FileEntry;
using qztest::ListTree;
using qztest::ZipEntry;

using Tree = std::vector<std::string>;

// A sandbox with the archive beside the folder it unpacks into; whatever an unpack leaves outside
// "out/" shows in the sandbox's listing.
struct Sandbox {
    // Must stay the first member: the initializers of the two paths below read it, and members are
    // initialized in the order they are declared.
    std::string root = qztest::MakeTempDir("unzip");
    std::string archive = root + "/bundle.zip";
    // Only named here, not created. A listing without "out/" therefore proves that the unpacker
    // stopped before it made even the target folder.
    std::string out = root + "/out";

    // Replaces the archive, then unpacks it. The write is checked with EXPECT because gtest's
    // ASSERT macros return without a value and so do not compile in a function returning bool.
    bool Unzip(const std::vector<ZipEntry>& entries, std::string* error = nullptr,
               const CUnzipper::Limits& limits = {}) const {
        EXPECT_TRUE(qztest::WriteZip(archive, entries));
        return UnzipArchive(error, limits);
    }
    // Unpacks whatever stands at the archive path. The limits go in before OpenZip, so they hold
    // whichever of the two steps checks them.
    bool UnzipArchive(std::string* error = nullptr, const CUnzipper::Limits& limits = {}) const {
        CUnzipper unzipper;
        unzipper.SetLimits(limits);
        // UnzipTo is skipped when OpenZip fails, so the error read below belongs to the step that
        // failed first.
        const bool ok =
            unzipper.OpenZip(QZString(archive.c_str())) && unzipper.UnzipTo(QZString(out.c_str()));
        if (error != nullptr) *error = unzipper.GetLastError();
        return ok;
    }
    Tree Listing() const { return ListTree(root); }
};

// Uses lstat, not stat, so a symbolic link reports itself instead of its target; the regular-file
// checks below depend on that. If the call fails, the zeroed struct gives mode 0, which is neither
// a file nor a folder.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

TEST(ZebZipEntryName, NamesBecomePathsInsideTheFolderOrNothing) {
    struct Case {
        // A std::string because the last case holds a NUL byte, at which a plain C string would
        // end.
        std::string stored;
        bool utf8;
        const char* path;  // null: refused
        bool directory;
    };
    // Some pairs show where a rule stops. "./" is the target folder itself and gives an empty
    // path, while "." without the slash is refused. "x/C:/y" passes because the drive stands in a
    // later part, while "./D:\x" is refused although a "." comes first. Without the UTF-8 flag,
    // byte 0x84 is read as code page 437 and becomes the two bytes C3 A4.
    const Case cases[] = {
        {"Clock.widget/Contents/main.zeb", false, "Clock.widget/Contents/main.zeb", false},
        {"a\\b\\c.txt", false, "a/b/c.txt", false},
        {"./a//b/./c", false, "a/b/c", false},
        {"Images/", false, "Images", true},
        {"./", false, "", true},
        {"\x84pfel.png", false, "\xC3\xA4pfel.png", false},  // code page 437
        {"\xC3\xA4pfel.png", true, "\xC3\xA4pfel.png", false},
        {"...", false, "...", false},
        {"a/b..c", false, "a/b..c", false},
        {"x/C:/y", false, "x/C:/y", false},
        {"", false, nullptr, false},
        {"../evil", false, nullptr, false},
        {"..\\evil", false, nullptr, false},
        {"a/../../evil", false, nullptr, false},
        {"a/..", false, nullptr, false},
        {"/abs", false, nullptr, false},
        {"\\abs", false, nullptr, false},
        {"C:/x", false, nullptr, false},
        {"c:x", false, nullptr, false},
        {"./D:\\x", false, nullptr, false},
        {".", false, nullptr, false},
        {"\xC3\xA4\xFF", true, nullptr, false},        // not UTF-8
        {"\xC0\xAE\xC0\xAE/x", true, nullptr, false},  // overlong ".."
        {std::string("a\0b", 3), false, nullptr, false},
    };
    for (const Case& c : cases) {
        std::string reason;
        const std::optional<ZebZipEntryPath> path = ZebZipEntryPathOf(c.stored, c.utf8, &reason);
        if (c.path == nullptr) {
            EXPECT_FALSE(path) << c.stored;
            // A refusal has to come with a reason, since the caller has nothing else to report.
            EXPECT_FALSE(reason.empty()) << c.stored;
        } else {
            // ASSERT, because the lines below dereference the optional.
            ASSERT_TRUE(path) << c.stored << ": " << reason;
            EXPECT_EQ(path->Joined(), c.path) << c.stored;
            EXPECT_EQ(path->isDirectory, c.directory) << c.stored;
        }
    }
}

TEST(CUnzipper, UnpacksABundleAsPlainFoldersAndFiles) {
    Sandbox box;
    ZipEntry stored = FileEntry("Clock.widget/Contents/Images/face.png", std::string(3000, '\x89'));
    stored.deflate = false;
    ZipEntry setuid = FileEntry("Clock.widget/Contents/run.sh", "#!/bin/sh\n");
    // Asks for every permission and special bit; the file must come out as plain 0644 all the
    // same, so nothing from an archive arrives executable.
    setuid.unixMode = S_IFREG | S_ISUID | S_ISGID | S_ISVTX | 0777;
    ZipEntry folder = FileEntry("Clock.widget/Contents/Sounds/", "");
    folder.unixMode = S_IFDIR | S_ISGID | 0777;
    ZipEntry dosFolder = FileEntry("Clock.widget/Empty", "");
    // The name has no trailing slash, so the directory flag alone makes this a folder; the listing
    // expects "Empty/".
    dosFolder.directoryFlag = true;
    ZipEntry utf8 = FileEntry("Clock.widget/Contents/\xE6\x97\xA5.js", "// day\n");
    // The flag makes the name's bytes count as UTF-8. The entry "\x94l.txt" below goes without it,
    // so its 0x94 is read as code page 437 and comes out as C3 B6.
    utf8.utf8Name = true;
    ASSERT_TRUE(box.Unzip({FileEntry("Clock.widget/Contents/main.zeb", "<widget/>"), stored, setuid, folder,
                           dosFolder, utf8, FileEntry("Clock.widget/Contents/\x94l.txt", "oil"),
                           FileEntry("Clock.widget/Contents/empty.txt", "")}));

    // In byte order, capitals before small letters. "Contents/" and "Images/" have no entries of
    // their own: they are made as parents of the files inside them.
    EXPECT_EQ(box.Listing(),
              (Tree{"bundle.zip", "out/", "out/Clock.widget/", "out/Clock.widget/Contents/",
                    "out/Clock.widget/Contents/Images/", "out/Clock.widget/Contents/Images/face.png",
                    "out/Clock.widget/Contents/Sounds/", "out/Clock.widget/Contents/empty.txt",
                    "out/Clock.widget/Contents/main.zeb", "out/Clock.widget/Contents/run.sh",
                    "out/Clock.widget/Contents/\xC3\xB6l.txt", "out/Clock.widget/Contents/\xE6\x97\xA5.js",
                    "out/Clock.widget/Empty/"}));
    const std::string contents = box.out + "/Clock.widget/Contents/";
    EXPECT_EQ(qztest::ReadBytes(contents + "main.zeb"), "<widget/>");
    EXPECT_EQ(qztest::ReadBytes(contents + "Images/face.png"), std::string(3000, '\x89'));
    EXPECT_EQ(ModeOf(contents + "run.sh") & 07777, 0644u);
    EXPECT_TRUE(S_ISDIR(ModeOf(contents + "Sounds")));
    // Only the special bits are checked for the folder; its ordinary permissions are left open.
    EXPECT_EQ(ModeOf(contents + "Sounds") & (S_ISUID | S_ISGID | S_ISVTX), 0u);
}

TEST(CUnzipper, ALinkEntryBecomesAFileHoldingItsTarget) {
    Sandbox box;
    // Lies beside "out/", so a real link to it would lead out of the target folder.
    const std::string outside = box.root + "/outside.txt";
    ASSERT_TRUE(qztest::WriteBytes(outside, "keep"));
    ASSERT_TRUE(box.Unzip(
        {qztest::LinkEntry("link", outside), FileEntry("link2", "x"), qztest::LinkEntry("dir/up", "..")}));
    EXPECT_EQ(box.Listing(),
              (Tree{"bundle.zip", "out/", "out/dir/", "out/dir/up", "out/link", "out/link2", "outside.txt"}));
    // ModeOf does not follow links, so a symbolic link would fail here even though its target is a
    // regular file.
    EXPECT_TRUE(S_ISREG(ModeOf(box.out + "/link")));
    EXPECT_EQ(qztest::ReadBytes(box.out + "/link"), outside);
    EXPECT_EQ(qztest::ReadBytes(outside), "keep");
}

// Every hostile or broken archive fails as a whole: nothing is written outside the folder, and for
// the names and flags found in the directory nothing is written at all.
TEST(CUnzipper, RefusesHostileAndBrokenArchives) {
    const std::string absolute = qztest::PrivateRoot() + "/abs-evil";
    ZipEntry encrypted = FileEntry("secret.txt", "hidden");
    encrypted.password = "pw";
    ZipEntry wrongCrc = FileEntry("crc.txt", "the stored CRC does not match");
    wrongCrc.wrongCrc = true;
    ZipEntry shortData = FileEntry("short.txt", "declared longer than it is");
    // The text is 26 bytes long, so with 10 extra the entry declares 36 and the data runs out
    // early.
    shortData.declaredExtra = 10;
    ZipEntry utf8Bad = FileEntry("bad\xFF.txt", "x");
    utf8Bad.utf8Name = true;
    std::string tooDeep;
    // Makes kMaxEntryDepth folders; "leaf.txt" below is one part more, which takes the name just
    // past the limit.
    for (std::size_t i = 0; i < CUnzipper::kMaxEntryDepth; ++i) tooDeep += "d/";
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        bool writesFirst;  // the refusal comes only while extracting, after "first.txt"
        const char* error;
    };
    // The order of two clashing entries decides the message. "a/b.txt" already makes "a" a folder,
    // so a later file "a" repeats a name; when the file "a" comes first, "a/b.txt" fails because
    // it needs a folder there.
    const std::vector<Case> cases = {
        {"dot-dot", {FileEntry("../evil", "x")}, false, "\"..\""},
        {"absolute", {FileEntry(absolute, "x")}, false, "absolute"},
        {"backslash dot-dot", {FileEntry("..\\evil", "x")}, false, "\"..\""},
        {"dot-dot inside", {FileEntry("a/../../evil", "x")}, false, "\"..\""},
        {"drive", {FileEntry("C:/x", "x")}, false, "drive"},
        {"not UTF-8 under bit 11", {utf8Bad}, false, "encoding"},
        {"duplicate names", {FileEntry("dup.txt", "one"), FileEntry("dup.txt", "two")}, false, "repeats"},
        {"folder then file", {FileEntry("a/b.txt", "x"), FileEntry("a", "x")}, false, "repeats"},
        {"file then folder", {FileEntry("a", "x"), FileEntry("a/b.txt", "x")}, false, "folder"},
        {"encrypted", {encrypted}, false, "encrypted"},
        {"nested too deep", {FileEntry(tooDeep + "leaf.txt", "x")}, false, "deep"},
        {"CRC error", {wrongCrc}, true, "CRC"},
        {"short data", {shortData}, true, "declared size"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        // A good entry goes ahead of the bad one. If names and flags were checked only while
        // extracting, "first.txt" would already stand and the listing would show it.
        std::vector<ZipEntry> entries = {FileEntry("first.txt", "written first")};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        std::string error;
        EXPECT_FALSE(box.Unzip(entries, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        // A broken entry is found while its data is read, when "first.txt" and the entry's own file
        // stand already; the caller throws that folder away.
        const std::string broken = c.writesFirst ? "out/" + c.entries.front().name : "";
        Tree expected =
            c.writesFirst ? Tree{"bundle.zip", "out/", broken, "out/first.txt"} : Tree{"bundle.zip"};
        // The broken file's name may sort on either side of "out/first.txt": "out/crc.txt" comes
        // before it, "out/short.txt" after it.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(box.Listing(), expected) << c.what;
        // "../evil" would land in the sandbox's root, where the listing shows it; these two checks
        // look outside the sandbox.
        EXPECT_FALSE(std::filesystem::exists(qztest::PrivateRoot() + "/evil")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(absolute)) << c.what;
    }
}

TEST(CUnzipper, FailsOnArchivesThatCannotBeOpenedOrHoldNothing) {
    Sandbox box;
    std::string error;
    EXPECT_FALSE(box.Unzip({}, &error));
    EXPECT_NE(error.find("no entries"), std::string::npos) << error;

    ASSERT_TRUE(qztest::WriteZip(box.archive, {FileEntry("a.txt", std::string(5000, 'a'))}));
    const std::string whole = qztest::ReadBytes(box.archive);
    // A zip archive keeps its directory at the end, so the first half has entry data but no
    // directory to open.
    ASSERT_TRUE(qztest::WriteBytes(box.archive, whole.substr(0, whole.size() / 2)));
    CUnzipper unzipper;
    EXPECT_FALSE(unzipper.OpenZip(QZString(box.archive.c_str())));
    // Unpacking after a failed open must fail too, and must not create the folder, as the last
    // check of this test confirms.
    EXPECT_FALSE(unzipper.UnzipTo(QZString(box.out.c_str())));
    ASSERT_TRUE(qztest::WriteBytes(box.archive, "this is no archive"));
    EXPECT_FALSE(unzipper.OpenZip(QZString(box.archive.c_str())));
    EXPECT_FALSE(unzipper.OpenZip(QZString(box.root.c_str())));
    EXPECT_EQ(unzipper.GetLastError(), "the archive is not a regular file");
    // A FIFO under the archive's name is refused without waiting for a writer.
    const std::string fifo = box.root + "/fifo.widget";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(unzipper.OpenZip(QZString(fifo.c_str())));
    EXPECT_FALSE(std::filesystem::exists(box.out));
}

// A tree nested as deep as the unpacker allows is one the engine can delete again: the deleter
// holds a descriptor per level, so a deeper one (a name may hold 32 767 folders) would stay behind
// in the unpack root each time its archive was opened.
TEST(CUnzipper, TheDeepestTreeAllowedUnpacksAndDeletes) {
    Sandbox box;
    std::string deepest;
    // Starts at 1, so there are kMaxEntryDepth - 1 folders and the file is the last part allowed:
    // exactly at the limit, where the refusal test goes one beyond it.
    for (std::size_t i = 1; i < CUnzipper::kMaxEntryDepth; ++i) deepest += "d/";
    ASSERT_TRUE(box.Unzip({FileEntry(deepest + "leaf.txt", "x")}));
    EXPECT_EQ(qztest::ReadBytes(box.out + "/" + deepest + "leaf.txt"), "x");
    EXPECT_TRUE(ZebDeleteFolderTree(QZString(box.out.c_str())));
    EXPECT_EQ(box.Listing(), Tree{"bundle.zip"});
}

// The system sees a path only up to a NUL character, so a path holding one would name another item
// (for the folder, one above the folder asked for): such paths name nothing.
TEST(CUnzipper, PathsHoldingNulNameNothing) {
    Sandbox box;
    ASSERT_TRUE(qztest::WriteZip(box.archive, {FileEntry("evil.txt", "x")}));
    // The string_view carries the full length into QZString. Passing c_str() would end the text at
    // the NUL and test an ordinary path instead.
    const auto withNul = [](const std::string& path, const char* tail) {
        return QZString(std::string_view(path + std::string(1, '\0') + tail));
    };
    CUnzipper unzipper;
    // Cut at the NUL, this path names the archive that really exists, so an unchecked open would
    // succeed.
    EXPECT_FALSE(unzipper.OpenZip(withNul(box.archive, ".widget")));
    EXPECT_FALSE(unzipper.IsOpen());

    ASSERT_TRUE(unzipper.OpenZip(QZString(box.archive.c_str())));
    // The archive is open by now, so only the folder's path can be the cause of the failure. Cut
    // at the NUL it names the sandbox's root, and "evil.txt" would appear beside the archive.
    EXPECT_FALSE(unzipper.UnzipTo(withNul(box.root, "/out")));
    EXPECT_EQ(box.Listing(), Tree{"bundle.zip"});
}

TEST(CUnzipper, CapsRefuseArchiveBombsBeforeWriting) {
    const std::string zeros(20u << 20, '\0');
    // With the default caps: 20 MiB from about 20 KiB is beyond the ratio.
    {
        Sandbox box;
        std::string error;
        EXPECT_FALSE(box.Unzip({FileEntry("zeros.bin", zeros)}, &error));
        EXPECT_NE(error.find("expands more than 200 times"), std::string::npos) << error;
        EXPECT_EQ(box.Listing(), Tree{"bundle.zip"});
    }
    struct Case {
        CUnzipper::Limits limits;
        std::vector<ZipEntry> entries;
        const char* error;
    };
    CUnzipper::Limits smallTotal;
    // Either entry of 600 bytes fits by itself; together they make 1200 and pass the cap.
    smallTotal.maxTotalBytes = 1000;
    CUnzipper::Limits fewEntries;
    // The case below has three files and one folder, so it is refused only if the folder entry
    // counts as well.
    fewEntries.maxEntries = 3;
    CUnzipper::Limits highRatio;
    highRatio.maxRatio = 100000;
    const std::vector<Case> cases = {
        {smallTotal,
         {FileEntry("a", std::string(600, 'a')), FileEntry("b", std::string(600, 'b'))},
         "1000 bytes"},
        {fewEntries,
         {FileEntry("a", "a"), FileEntry("b/", ""), FileEntry("c", "c"), FileEntry("d", "d")},
         "more than 3 entries"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        std::string error;
        EXPECT_FALSE(box.Unzip(c.entries, &error, c.limits)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Nothing is written even for the entries that would still have fitted under the cap.
        EXPECT_EQ(box.Listing(), Tree{"bundle.zip"});
    }
    // The caps are settings: raised, the same bomb unpacks.
    Sandbox box;
    // Only the ratio is raised, so this also shows that the other default caps let 20 MiB through.
    EXPECT_TRUE(box.Unzip({FileEntry("zeros.bin", zeros)}, nullptr, highRatio));
    EXPECT_EQ(std::filesystem::file_size(box.out + "/zeros.bin"), zeros.size());
}

TEST(CUnzipper, NeverWritesThroughWhatAlreadyStandsInTheFolder) {
    Sandbox box;
    const std::string outside = box.root + "/outside";
    std::filesystem::create_directories(outside);
    ASSERT_TRUE(qztest::WriteBytes(box.root + "/victim.txt", "keep"));
    std::filesystem::create_directories(box.out);
    std::filesystem::create_directory_symlink(outside, box.out + "/sub");
    // A hard link shares its data with the victim: opening "hard.txt" and overwriting it would
    // change "victim.txt" too. The unpacker has to put a new file in its place.
    ASSERT_EQ(::link((box.root + "/victim.txt").c_str(), (box.out + "/hard.txt").c_str()), 0);
    std::filesystem::create_symlink(box.root + "/victim.txt", box.out + "/soft.txt");

    ASSERT_TRUE(box.Unzip({FileEntry("hard.txt", "new"), FileEntry("soft.txt", "new")}));
    EXPECT_EQ(qztest::ReadBytes(box.root + "/victim.txt"), "keep");
    EXPECT_EQ(qztest::ReadBytes(box.out + "/hard.txt"), "new");
    EXPECT_TRUE(S_ISREG(ModeOf(box.out + "/soft.txt")));

    std::string error;
    // A link standing where a folder is needed makes the unpack fail; it is not followed, so
    // "outside" stays empty.
    EXPECT_FALSE(box.Unzip({FileEntry("sub/evil.txt", "x")}, &error));
    EXPECT_TRUE(std::filesystem::is_empty(outside));
}

}  // namespace
