/*
 * Exercises ZebWidget from construction, through identifying and unpacking a bundle, to handing
 * its description to a loader. Most cases run in one fixture that builds a sandbox folder tree and
 * swaps in a recording log, message boxes and a fake loader, so a test writes files, calls Load
 * and then compares the widget's state, the recorded calls and the tree on disk. Table-driven
 * cases share those recorders, and therefore clear them between rows wherever a count matters.
 * Load reports in three ways, true, false or a thrown WidgetNotFound, which LoadOutcome folds into
 * one string. The localisation case needs a process of its own and does without the fixture.
 */
#include "core/ZebWidget.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/QZRef.h"
#include "core/ZebLocalizedString.h"
#include "core/ZebRegistry.h"
#include "core/ZebUILocale.h"
#include "core/ZebWidgetRuntime.h"
#include "tests/core/ElementTestSupport.h"
#include "tests/core/WidgetTestSupport.h"
#include "tests/core/ZipWriter.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

using qztest::FileEntry;

// A sandbox with a documents folder (and "My Widgets" in it) and a local data folder; the current
// folder is put back after each case, since a load changes it.
class ZebWidgetTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so m_home is already usable in Home() and
    // UnpackRoot().
    ZebWidgetTest()
        : m_home(qztest::MakeTempDir("widget")),
          m_folders(m_home + "/Documents", m_home + "/data"),
          m_previousFolder(fs::current_path()) {
        fs::create_directories(m_home + "/Documents/My Widgets");
        // The unpack root must exist up front because some cases put a symlink straight into it,
        // and creating a symlink does not create its parent folders.
        fs::create_directories(UnpackRoot());
        // The runtime is one instance for the whole process, so a name left by an earlier case
        // would still be there without this reset.
        m_runtime.SetWidgetName(QZString());
    }
    // A destructor body runs before the members are destroyed, so the process has left the sandbox
    // by the time m_folders goes away.
    ~ZebWidgetTest() override { fs::current_path(m_previousFolder); }

    std::string Home() const { return m_home; }
    // Spells out where archives are expected to unpack: below the data folder given to m_folders,
    // in a folder named after the archive, so Zips/Clock.widget ends up in
    // UnpackRoot()/Clock.widget.
    std::string UnpackRoot() const { return m_home + "/data/Tessivar/Quillomatics"; }
    std::string MyWidgets() const { return m_home + "/Documents/My Widgets"; }

    // Writes a file (and its folders) below the sandbox and gives its full path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const fs::path path = fs::path(m_home) / relative;
        fs::create_directories(path.parent_path());
        // A failed write is recorded against the running test but does not stop it, and the path
        // is returned either way.
        EXPECT_TRUE(qztest::WriteBytes(path.string(), bytes));
        return path.string();
    }
    std::string Zip(const std::string& relative, const std::vector<qztest::ZipEntry>& entries) const {
        const fs::path path = fs::path(m_home) / relative;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(qztest::WriteZip(path.string(), entries));
        return path.string();
    }
    // Names only, relative to the sandbox, with a trailing slash on folders. Two listings can be
    // equal although a file's bytes differ, so contents need their own check.
    std::vector<std::string> Listing() const { return qztest::ListTree(m_home); }

    // The process's runtime makes itself the log context when it is created, so it comes first.
    ZebWidgetRuntime& m_runtime = ZebWidgetRuntime::Instance();
    elements_test::LogCapture m_log;
    widget_test::RecordingBoxes m_boxes;
    widget_test::FakeLoader m_loader;

private:
    // Must stay ahead of m_folders: members are initialised in declaration order, and the
    // arguments of m_folders are built from m_home.
    std::string m_home;
    widget_test::SandboxFolders m_folders;
    fs::path m_previousFolder;
};

// Only constructs the widget. Nothing is opened, unpacked or parsed until Load is called on the
// result.
QZRef<ZebWidget> Widget(const std::string& path) { return QZRef<ZebWidget>::Make(QZString(path.c_str())); }

// The message of the WidgetNotFound that Load throws, or "(loaded)" / "(failed)".
std::string LoadOutcome(ZebWidget& widget) {
    // Only WidgetNotFound is turned into text. Another exception type passes through and fails the
    // test, so it cannot be mistaken for an expected outcome.
    try {
        return widget.Load() ? "(loaded)" : "(failed)";
    } catch (const ZebWidget::WidgetNotFound& notFound) {
        return notFound.message.ToStdString();
    }
}

// Matches a whole line, not a part of one, so the expected text must include any prefix such as
// "FATAL: ".
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Longer than one byte, so the search for a description file accepts it, and without a version
// attribute, so a version seen after a load with the fake loader did not come from this text.
const std::string kDescription = "<widget><window name=\"main\"/></widget>\n";

TEST_F(ZebWidgetTest, ConstructionStripsQuotesAndLooksInTheWidgetsFolder) {
    Write("Documents/My Widgets/Clock.widget/Contents/main.zeb", kDescription);
    Write("Documents/My Widgets/Notes.zeb", kDescription);
    const std::string here = Write("Here.zeb", kDescription);
    // The path is what GetPath gives straight after construction, before any load.
    struct Case {
        std::string given;
        std::string path;
    };
    // A bare name is tried as a bundle in My Widgets: "Clock" finds Clock.widget there and becomes
    // its full path, and "Clock.widget" gets no second suffix. A name with no match stays as it
    // was given. The row with two quotes in front and one behind shows that quotes need not be
    // paired to be stripped.
    const Case cases[] = {
        {"Clock", MyWidgets() + "/Clock.widget"},
        {"\"Clock\"", MyWidgets() + "/Clock.widget"},
        {"Clock.widget", MyWidgets() + "/Clock.widget"},
        {"Clock.WIDGET", "Clock.WIDGET"},  // no "Clock.WIDGET.widget" there
        {"Notes.zeb", "Notes.zeb"},        // only bundles are looked for
        {"\"\"" + here + "\"", here},
        {"Missing", "Missing"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Widget(c.given)->GetPath().ToStdString(), c.path) << c.given;
    }
    // From here on, the state of a fresh widget is checked: process and thread ids start at -1,
    // there is no endpoint window, and the QZRef holds the only reference.
    const QZRef<ZebWidget> widget = Widget("Clock");
    EXPECT_TRUE(widget->FileExists());
    EXPECT_FALSE(Widget("Missing")->FileExists());
    EXPECT_EQ(widget->GetProcessId(), -1);
    EXPECT_EQ(widget->GetThreadId(), -1);
    EXPECT_EQ(widget->GetEndpointWindow(), nullptr);
    EXPECT_EQ(widget->GetRefCount(), 1);
}

TEST_F(ZebWidgetTest, FindDescriptionFileTakesTheFirstFileLargerThanOneByte) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // below the bundle folder
        const char* found;                                       // below the bundle folder, "" none
        const char* logged;                                      // "" none
    };
    const std::string big(200, 'x');
    // The search looks in Contents first and turns to the bundle folder only if Contents offers no
    // .zeb file at all; an empty a.zeb there still ends it. Names are compared in upper case: 'C'
    // (0x43) sorts before '_' (0x5F), so c.zeb beats _b.zeb, while lower case 'c' (0x63) would
    // sort after it. In the same way a.ZEB comes before B.zeb, although plain byte order would put
    // 'B' first.
    const std::vector<Case> cases = {
        {"empty and full", {{"Contents/a.zeb", ""}, {"Contents/b.zeb", big}}, "Contents/b.zeb", ""},
        {"one byte", {{"Contents/a.zeb", "x"}, {"Contents/c.zeb", "xy"}}, "Contents/c.zeb", ""},
        {"two full", {{"Contents/b.zeb", big}, {"Contents/c.zeb", big}}, "Contents/b.zeb", "more than one"},
        {"order without case",
         {{"Contents/B.zeb", big}, {"Contents/a.ZEB", big}},
         "Contents/a.ZEB",
         "more than one"},
        {"upper case first, as NTFS",
         {{"Contents/_b.zeb", big}, {"Contents/c.zeb", big}},
         "Contents/c.zeb",
         "more than one"},
        {"no Contents", {{"main.zeb", big}, {"Images/x.png", big}}, "main.zeb", ""},
        {"Contents first", {{"Contents/inner.zeb", big}, {"outer.zeb", big}}, "Contents/inner.zeb", ""},
        {"empty Contents file stops the search",
         {{"Contents/a.zeb", ""}, {"outer.zeb", big}},
         "",
         "couldn't"},
        {"folders are no files", {{"Contents/d.zeb/x", big}, {"Contents/e.zeb", big}}, "Contents/e.zeb", ""},
        {"nothing", {{"readme.txt", big}}, "", "couldn't"},
    };
    // Numbers the bundles b1.widget, b2.widget and so on, so files written for one row cannot be
    // found by the next.
    int n = 0;
    for (const Case& c : cases) {
        const std::string bundle = Home() + "/b" + std::to_string(++n) + ".widget";
        for (const auto& [name, bytes] : c.files)
            Write(fs::path(bundle).filename().string() + "/" + name, bytes);
        // The capture keeps adding up over the loop, and the comparison below expects the errors
        // of this row alone.
        m_log.errors.clear();
        const std::string found = ZebWidget::FindDescriptionFile(QZString(bundle.c_str())).ToStdString();
        EXPECT_EQ(found, *c.found ? bundle + "/" + c.found : "") << c.what;
        // Both messages carry the bundle path, which differs from row to row, so the table holds
        // only a keyword and the full text is built here.
        const std::string more = "Found more than one .zeb file at path: " + bundle;
        const std::string none = "Couldn't find a .zeb file at path: " + bundle;
        const std::vector<std::string> expected =
            std::string(c.logged) == "more than one" ? std::vector<std::string>{more}
            : std::string(c.logged) == "couldn't"    ? std::vector<std::string>{none}
                                                     : std::vector<std::string>{};
        // The whole list is compared, so an extra error fails the row just as a lacking one does.
        EXPECT_EQ(m_log.errors, expected) << c.what;
    }
}

// Identify returns the description path and fills in the folder and type through its reference
// arguments. The odd starting values show whether it wrote to them.
TEST_F(ZebWidgetTest, IdentifyRecognisesTheKindsOfPath) {
    const std::string inContents = Write("Clock.widget/Contents/main.zeb", kDescription);
    const std::string plain = Write("Loose/Notes.zeb", kDescription);
    const std::string flat = Write("Flat.WIDGET/flat.zeb", kDescription);
    Write("Bare.widget/readme.txt", "no description");
    // A regular file with the bundle suffix: the name alone must not make Identify treat it as a
    // bundle folder.
    Write("file.widget", "a file, not a folder");
    struct Case {
        std::string path;
        std::string description;  // "" none
        std::string folder;       // after the call; starts as "(old)"
        int type;                 // after the call; starts as 0
    };
    // A .zeb path inside Clock.widget/Contents counts as a bundle just like the bundle folder
    // itself, while the same kind of file in Loose is a plain file. "Missing.zeb" has no folder
    // part, so the folder argument keeps "(old)" although the type is set. When nothing is
    // recognised, the result is empty and both arguments stay untouched.
    const std::vector<Case> cases = {
        {inContents, inContents, Home() + "/Clock.widget/Contents", ZebWidget::kBundle},
        {plain, plain, Home() + "/Loose", ZebWidget::kBundlePlainFile},
        {Home() + "/Clock.widget", inContents, Home() + "/Clock.widget/Contents", ZebWidget::kBundle},
        {Home() + "/Flat.WIDGET", flat, Home() + "/Flat.WIDGET", ZebWidget::kBundle},
        {"Missing.zeb", "Missing.zeb", "(old)", ZebWidget::kBundlePlainFile},  // not checked for existence
        {"/top.zeb", "/top.zeb", "/", ZebWidget::kBundlePlainFile},
        {Home() + "/Bare.widget", "", "(old)", 0},
        {Home() + "/file.widget", "", "(old)", 0},
        {Home() + "/Loose", "", "(old)", 0},
    };
    for (const Case& c : cases) {
        // Set anew for each row; otherwise a value from the row before could hide that Identify
        // left an argument alone.
        QZString folder("(old)");
        int type = 0;
        EXPECT_EQ(ZebWidget::Identify(QZString(c.path.c_str()), folder, type).ToStdString(), c.description)
            << c.path;
        EXPECT_EQ(folder.ToStdString(), c.folder) << c.path;
        EXPECT_EQ(type, c.type) << c.path;
    }
}

TEST_F(ZebWidgetTest, NamesComeFromTheLastRelevantComponentWithoutCase) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Names are worked out from the path text alone, without a load. Suffixes count only at the
    // end of a component: "my.widgets" and ".zeb-cache" contain the letters but do not supply the
    // name. Both suffixes come off "a.zeb.widget", which leaves "a", and a trailing slash is
    // ignored.
    const Case cases[] = {
        {"/w/Clock.widget", "Clock"},
        {"/w/Clock.widget/", "Clock"},
        {"/w/Clock.widget/Contents/main.zeb", "Clock"},
        {"/w/Clock.WIDGET", "Clock"},
        {"/w/Loose/main.ZEB", "main"},
        {"/w/Other/Contents/main.zeb", "main"},  // "Contents" of a folder that is no bundle
        {"/w/my.widgets/Clock.widget", "Clock"},
        {"/w/.zeb-cache/Notes.zeb", "Notes"},
        {"Clock", "Clock"},
        {"a.zeb.widget", "a"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Widget(c.path)->GetName().ToStdString(), c.name) << c.path;
    }
}

TEST_F(ZebWidgetTest, ResolvePathPutsAnyPathBelowTheFolder) {
    const std::string description = Write("Clock.widget/Contents/main.zeb", kDescription);
    const QZRef<ZebWidget> widget = Widget(Home() + "/Clock.widget");
    // Before a load the widget has no folder to put in front, so only the backslash is turned into
    // a slash. This check has to come ahead of the Load below.
    EXPECT_EQ(widget->ResolvePath(QZString("Images\\face.png")).ToStdString(), "Images/face.png");
    ASSERT_EQ(LoadOutcome(*widget), "(loaded)");
    const std::string contents = Home() + "/Clock.widget/Contents";
    EXPECT_EQ(widget->ResolvePath(QZString("Images\\face.png")).ToStdString(), contents + "/Images/face.png");
    // The folder, a slash and the given text are simply joined, so a path starting with a slash is
    // not taken as absolute and a double slash appears.
    EXPECT_EQ(widget->ResolvePath(QZString("/etc/x")).ToStdString(), contents + "//etc/x");
    EXPECT_EQ(widget->ResolvePath(QZString("../x")).ToStdString(), contents + "/../x");
}

TEST_F(ZebWidgetTest, ProcessIsRunningOnlyWhileItExists) {
    const QZRef<ZebWidget> widget = Widget("Clock");
    EXPECT_FALSE(widget->IsProcessRunning());
    widget->SetProcessId(0);  // would name the process group
    EXPECT_FALSE(widget->IsProcessRunning());
    widget->SetProcessId(static_cast<int>(::getpid()));
    EXPECT_TRUE(widget->IsProcessRunning());
    // A child that has ended gives a process id that was real but no longer exists.
    const pid_t child = ::fork();
    // Uses _exit so that the forked copy of the test program neither runs exit handlers nor
    // flushes output buffers it shares with the parent.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    // Until the parent collects it, an ended child remains as a zombie that still holds its id, so
    // the check below is meaningful only after this wait.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    widget->SetProcessId(static_cast<int>(child));
    EXPECT_FALSE(widget->IsProcessRunning());
}

TEST_F(ZebWidgetTest, OpensEveryKindOfBundleThroughTheLoader) {
    const std::string unpacked = UnpackRoot();
    Write("Plain/Notes.zeb", kDescription);
    Write("Folder.widget/Contents/main.zeb", kDescription);
    Write("Flat.widget/flat.zeb", kDescription);
    // Three archive layouts: a bundle folder of the same name, a description at the top level, and
    // a bundle folder whose name differs from the archive's.
    Zip("Zips/Clock.widget", {FileEntry("Clock.widget/Contents/main.zeb", kDescription),
                              FileEntry("Clock.widget/Contents/Images/face.png", "png")});
    Zip("Zips/Top.widget", {FileEntry("top.zeb", kDescription), FileEntry("script.js", "var x;")});
    Zip("Zips/Renamed.widget", {FileEntry("Inner.widget/Contents/main.zeb", kDescription)});
    struct Case {
        std::string given;
        std::string description;
        std::string folder;
        int type;
        std::string name;
    };
    // Type 1 goes with a plain description file and 2 with a bundle. An archive unpacks into a
    // folder named after itself, so Clock.widget appears twice in the path. Top.widget has its
    // description at the top level and is expected as type 1 with the name of that file, "top".
    // Renamed.widget keeps the archive's name, not "Inner".
    const std::vector<Case> cases = {
        {Home() + "/Plain/Notes.zeb", Home() + "/Plain/Notes.zeb", Home() + "/Plain", 1, "Notes"},
        {Home() + "/Folder.widget", Home() + "/Folder.widget/Contents/main.zeb",
         Home() + "/Folder.widget/Contents", 2, "Folder"},
        {Home() + "/Folder.widget/Contents/main.zeb", Home() + "/Folder.widget/Contents/main.zeb",
         Home() + "/Folder.widget/Contents", 2, "Folder"},
        {Home() + "/Flat.widget", Home() + "/Flat.widget/flat.zeb", Home() + "/Flat.widget", 2, "Flat"},
        {Home() + "/Zips/Clock.widget", unpacked + "/Clock.widget/Clock.widget/Contents/main.zeb",
         unpacked + "/Clock.widget/Clock.widget/Contents", 2, "Clock"},
        {Home() + "/Zips/Top.widget", unpacked + "/Top.widget/top.zeb", unpacked + "/Top.widget", 1, "top"},
        {Home() + "/Zips/Renamed.widget", unpacked + "/Renamed.widget/Inner.widget/Contents/main.zeb",
         unpacked + "/Renamed.widget/Inner.widget/Contents", 2, "Renamed"},
    };
    for (const Case& c : cases) {
        // Lets the size check below count the calls of this load only.
        m_loader.calls.clear();
        const QZRef<ZebWidget> widget = Widget(c.given);
        ASSERT_EQ(LoadOutcome(*widget), "(loaded)") << c.given;
        EXPECT_EQ(widget->GetDescriptionPath().ToStdString(), c.description) << c.given;
        EXPECT_EQ(widget->GetDescriptionFileName().ToStdString(), fs::path(c.description).filename())
            << c.given;
        EXPECT_EQ(widget->GetFolder().ToStdString(), c.folder) << c.given;
        EXPECT_EQ(widget->GetBundleType(), c.type) << c.given;
        EXPECT_EQ(widget->GetName().ToStdString(), c.name) << c.given;
        // A load also passes the widget's name on to the process-wide runtime.
        EXPECT_EQ(ZebWidgetRuntime::Instance().GetWidgetName().ToStdString(), c.name) << c.given;
        EXPECT_EQ(widget->GetVersion().ToStdString(), "1.4") << c.given;
        // An ASSERT rather than an EXPECT, because front() on an empty vector is undefined.
        ASSERT_EQ(m_loader.calls.size(), 1u) << c.given;
        const widget_test::FakeLoader::Call& call = m_loader.calls.front();
        EXPECT_EQ(call.descriptionPath, c.description) << c.given;
        // For an archive the loader still gets the path of the archive, while descriptionPath
        // points into the unpacked tree.
        EXPECT_EQ(call.widgetPath, c.given) << c.given;
        EXPECT_EQ(call.text, kDescription) << c.given;
        EXPECT_EQ(call.engineVersion, "2.1") << c.given;
        EXPECT_EQ(call.encoding, -1) << c.given;
        // The working folder is reported with links resolved, so the expected folder is made
        // canonical to match even if the temporary folder is reached through a link.
        EXPECT_EQ(call.currentFolder, fs::canonical(c.folder).string()) << c.given;
    }
    EXPECT_TRUE(
        Contains(m_log.lines, "Widget is a ZIP file (" + Home() + "/Zips/Clock.widget). Unzipping..."));
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ZebWidgetTest, RelativePathsAreReadFromWhereTheyWereGiven) {
    Write("Plain/Sub/Notes.zeb", kDescription);
    // The relative path below is meant from here. The load then moves to Plain/Sub, where the same
    // text would point to Plain/Sub/Plain/Sub/Notes.zeb, so the widget has to make it absolute
    // first.
    fs::current_path(Home());
    const QZRef<ZebWidget> widget = Widget("Plain/Sub/Notes.zeb");
    ASSERT_EQ(LoadOutcome(*widget), "(loaded)");
    ASSERT_EQ(m_loader.calls.size(), 1u);
    EXPECT_EQ(m_loader.calls[0].descriptionPath, Home() + "/Plain/Sub/Notes.zeb");
    EXPECT_EQ(m_loader.calls[0].widgetPath, Home() + "/Plain/Sub/Notes.zeb");
    EXPECT_EQ(m_loader.calls[0].currentFolder, fs::canonical(Home() + "/Plain/Sub").string());
}

// Every hostile or broken archive fails with the localised text, writes nothing outside its
// hidden folder in the unpack root (removed again) and leaves the earlier unpacked tree alone.
TEST_F(ZebWidgetTest, HostileOrBrokenArchivesFailAndLeaveTheEarlierTree) {
    // Sits exactly where Zips/Clock.widget unpacks, so a failed unpack that had already cleared
    // its destination would be noticed.
    const std::string earlier = Write("data/Tessivar/Quillomatics/Clock.widget/main.zeb", kDescription);
    const std::string absolute = qztest::PrivateRoot() + "/abs-evil";
    qztest::ZipEntry link = qztest::LinkEntry("Clock.widget/link", "/etc");
    qztest::ZipEntry wrongCrc = FileEntry("Clock.widget/Contents/main.zeb", kDescription);
    wrongCrc.wrongCrc = true;
    // 20u << 20 is 20,971,520 zero bytes.
    qztest::ZipEntry bomb = FileEntry("Clock.widget/zeros.bin", std::string(20u << 20, '\0'));
    const std::string unzipError = ZebLocalizedString("Error unzipping widget").ToStdString();
    const std::string openError = ZebLocalizedString("Unable to open .widget as zip").ToStdString();
    struct Case {
        const char* what;
        std::vector<qztest::ZipEntry> entries;
    };
    // The bad entries cover paths that lead out of the destination, in several spellings, as well
    // as an entry name used twice, damaged data and a very large entry.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"dot-dot", {FileEntry("../evil", "x")}},
        {"absolute", {FileEntry(absolute, "x")}},
        {"backslash dot-dot", {FileEntry("..\\evil", "x")}},
        {"dot-dot inside", {FileEntry("a/../../evil", "x")}},
        {"drive", {FileEntry("C:/x", "x")}},
        {"duplicates", {FileEntry("Clock.widget/a.zeb", "one"), FileEntry("Clock.widget/a.zeb", "two")}},
        {"CRC error", {FileEntry("Clock.widget/first.txt", "x"), wrongCrc}},
        {"bomb", {bomb}},
    };
    // The archive path has to exist before the snapshot is taken; each row then overwrites the
    // same file, which leaves the listing unchanged.
    Write("Zips/Clock.widget", "replaced by each case's archive");
    const std::vector<std::string> before = Listing();
    for (const Case& c : cases) {
        std::vector<qztest::ZipEntry> entries = c.entries;
        // A good entry goes first, so a row that extracts before it notices the bad entry would
        // leave something behind. The empty archive has to stay empty, since that is what its row
        // is about.
        if (!entries.empty())
            entries.insert(entries.begin(), FileEntry("Clock.widget/Contents/ok.zeb", kDescription));
        const std::string archive = Zip("Zips/Clock.widget", entries);
        EXPECT_EQ(LoadOutcome(*Widget(archive)), unzipError) << c.what;
        EXPECT_EQ(Listing(), before) << c.what;
        // The listing compares names only, so the bytes of the earlier description are checked
        // separately.
        EXPECT_EQ(qztest::ReadBytes(earlier), kDescription) << c.what;
        // The listing covers the sandbox alone, so this place and the absolute path, which lie
        // outside it, are looked at directly.
        EXPECT_FALSE(fs::exists(qztest::PrivateRoot() + "/evil")) << c.what;
        EXPECT_FALSE(fs::exists(absolute)) << c.what;
    }
    // A link entry is written as a plain file, so that archive unpacks.
    EXPECT_EQ(LoadOutcome(*Widget(
                  Zip("Zips/Clock.widget", {FileEntry("Clock.widget/main.zeb", kDescription), link}))),
              "(loaded)");
    // The file holds the link's target as text, which shows that no symlink to /etc was made.
    EXPECT_EQ(qztest::ReadBytes(UnpackRoot() + "/Clock.widget/Clock.widget/link"), "/etc");

    const std::string truncated = Zip("Zips/Cut.widget", {FileEntry("Cut.widget/main.zeb", kDescription)});
    const std::string whole = qztest::ReadBytes(truncated);
    // A ZIP file ends with a directory record of at least 22 bytes. Cutting 30 bytes removes it,
    // so the archive cannot even be opened and the message differs from the one for a failed
    // unpack.
    ASSERT_TRUE(qztest::WriteBytes(truncated, whole.substr(0, whole.size() - 30)));
    EXPECT_EQ(LoadOutcome(*Widget(truncated)), openError);
    EXPECT_FALSE(fs::exists(UnpackRoot() + "/Cut.widget"));
}

TEST_F(ZebWidgetTest, UnpackReplacesTheEarlierTreeWithoutFollowingLinks) {
    const std::string outside = Write("outside/keep.txt", "keep");
    const std::vector<qztest::ZipEntry> bundle = {FileEntry("B.widget/Contents/main.zeb", kDescription)};
    // The four things that may already occupy the destination's name when the archive is unpacked.
    for (const char* what : {"folder", "file", "link to a folder", "dangling link"}) {
        const std::string destination = UnpackRoot() + "/B.widget";
        // Clears the tree unpacked by the previous round. remove_all deletes a symlink itself, not
        // what it points to.
        fs::remove_all(destination);
        const std::string kind = what;
        if (kind == "folder") {
            Write("data/Tessivar/Quillomatics/B.widget/stale/old.txt", "old");
            // A link inside the old tree: deleting that tree must remove the link and leave
            // keep.txt alone.
            fs::create_directory_symlink(Home() + "/outside", destination + "/stale/out");
        } else if (kind == "file") {
            Write("data/Tessivar/Quillomatics/B.widget", "a file");
        } else if (kind == "link to a folder") {
            fs::create_directory_symlink(Home() + "/outside", destination);
        } else {
            // An existence test that follows links says nothing is here, yet the name is taken, so
            // the unpack has to look at the link itself.
            fs::create_symlink(Home() + "/gone", destination);
        }
        const QZRef<ZebWidget> widget = Widget(Zip("Zips/B.widget", bundle));
        EXPECT_EQ(LoadOutcome(*widget), "(loaded)") << what;
        // The full listing shows both that the new files arrived and that the stale ones are gone.
        EXPECT_EQ(qztest::ListTree(destination),
                  (std::vector<std::string>{"B.widget/", "B.widget/Contents/", "B.widget/Contents/main.zeb"}))
            << what;
        EXPECT_EQ(qztest::ReadBytes(outside), "keep") << what;
        // Nothing hidden is left in the root.
        for (const std::string& item : qztest::ListTree(UnpackRoot())) EXPECT_NE(item.front(), '.') << item;
    }
    // An unpack that went through the link would have added B.widget to this folder.
    EXPECT_EQ(qztest::ListTree(Home() + "/outside"), std::vector<std::string>{"keep.txt"});
}

TEST_F(ZebWidgetTest, AnArchiveIsNeverItsOwnDestination) {
    const std::vector<qztest::ZipEntry> bundle = {FileEntry("S.widget/main.zeb", kDescription)};
    const std::string unzipError = ZebLocalizedString("Error unzipping widget").ToStdString();
    // The archive is the destination itself.
    const std::string itself = Zip("data/Tessivar/Quillomatics/S.widget", bundle);
    EXPECT_EQ(LoadOutcome(*Widget(itself)), unzipError);
    EXPECT_TRUE(fs::is_regular_file(itself));
    // The archive lies in the tree it would replace.
    fs::remove(itself);
    // The destination is UnpackRoot()/T.widget, the folder two levels above this archive, so
    // replacing that tree would delete the archive along with it.
    const std::string inside = Zip("data/Tessivar/Quillomatics/T.widget/copy/T.widget", bundle);
    EXPECT_EQ(LoadOutcome(*Widget(inside)), unzipError);
    EXPECT_TRUE(fs::is_regular_file(inside));
    // Through a link to the archive.
    fs::create_symlink(inside, Home() + "/T.widget");
    // The link's own path lies outside the unpack root, so the clash shows only once the link is
    // resolved.
    EXPECT_EQ(LoadOutcome(*Widget(Home() + "/T.widget")), unzipError);
    EXPECT_TRUE(fs::is_regular_file(inside));
}

TEST_F(ZebWidgetTest, CapsAreSettings) {
    const std::vector<qztest::ZipEntry> bundle = {FileEntry("C.widget/main.zeb", kDescription),
                                                  FileEntry("C.widget/a.txt", "a"),
                                                  FileEntry("C.widget/b.txt", "b")};
    const std::string archive = Zip("Zips/C.widget", bundle);
    // The archive has three entries, one more than this setting allows.
    ZebRegWriteInt(QZString(kZebRegUnpackMaxEntries), 2);
    EXPECT_EQ(LoadOutcome(*Widget(archive)), ZebLocalizedString("Error unzipping widget").ToStdString());
    EXPECT_TRUE(
        Contains(m_log.lines, "Unzipping " + archive + " failed: the archive has more than 2 entries"));
    // Zero does not mean that no entries are allowed: the same three-entry archive now loads.
    ZebRegWriteInt(QZString(kZebRegUnpackMaxEntries), 0);
    EXPECT_EQ(LoadOutcome(*Widget(archive)), "(loaded)");
}

TEST_F(ZebWidgetTest, OpenFailuresThrowOrLogAndShowNoBox) {
    Write("Bare.widget/readme.txt", "no description");
    const std::string empty = Write("Empty/empty.zeb", "");
    // A path that does not exist and a bundle without a description throw different messages, so
    // the two can be told apart.
    EXPECT_EQ(LoadOutcome(*Widget(Home() + "/Missing.widget")),
              ZebLocalizedString("Path is invalid").ToStdString());
    EXPECT_EQ(LoadOutcome(*Widget(Home() + "/Bare.widget")),
              ZebLocalizedString("Unable to locate .zeb file").ToStdString());
    EXPECT_TRUE(Contains(m_log.errors, "FATAL: Couldn't find widget: " + Home() + "/Bare.widget"));
    EXPECT_EQ(LoadOutcome(*Widget(Zip("Zips/NoZeb.widget", {FileEntry("readme.txt", "x")}))),
              ZebLocalizedString("Unable to locate .zeb file").ToStdString());

    // A path that names a .zeb file directly is accepted without the size check of the bundle
    // search, so the empty file is noticed only when it is read. That gives a false result and a
    // log entry instead of an exception.
    EXPECT_EQ(LoadOutcome(*Widget(empty)), "(failed)");
    EXPECT_TRUE(Contains(m_log.errors, "Failed to load .zeb file from path: \"" + empty + "\""));
    // None of the failures above got as far as the loader, and none put up a box.
    EXPECT_TRUE(m_loader.calls.empty());
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ZebWidgetTest, LoaderFailuresShowOneLocalisedBox) {
    Write("Clock.widget/Contents/main.zeb", kDescription);
    Write("Shout.WIDGET/main.zeb", kDescription);
    const std::string head = "Unable to load Widget 'Clock'.\n\n";
    struct Case {
        int code;
        const char* minimumVersion;
        const char* error;
        std::string text;
    };
    // Codes 1 and 3 share the syntax text and add the loader's error in brackets, 2 names the
    // version needed and the running one, and 4 speaks of the platform. Codes without a text of
    // their own, here 7 and -1, get the general sentence.
    const std::vector<Case> cases = {
        {1, "", "XML Parse Error: mismatched tag",
         head + "This Widget has syntax errors.\n\n(XML Parse Error: mismatched tag)"},
        {3, "", "Widget is not a valid Quillomatics XML file",
         head + "This Widget has syntax errors.\n\n(Widget is not a valid Quillomatics XML file)"},
        {2, "3.0", "",
         head + "This Widget requires a newer version of Quillomatics (3.0) than the one you are running "
                "(2.1)."},
        {4, "", "",
         head + "This Widget will not run on this platform (probably because it requires special features on "
                "another kind of computer)."},
        {7, "", "", head + "This Widget cannot be opened."},
        {-1, "", "", head + "This Widget cannot be opened."},
    };
    for (const Case& c : cases) {
        // Boxes pile up in the recorder, and the check below wants exactly one from this load.
        m_boxes.shown.clear();
        m_loader.code = c.code;
        m_loader.minimumVersion = c.minimumVersion;
        m_loader.error = c.error;
        const QZRef<ZebWidget> widget = Widget(Home() + "/Clock.widget");
        EXPECT_EQ(LoadOutcome(*widget), "(failed)") << c.code;
        ASSERT_EQ(m_boxes.shown.size(), 1u) << c.code;
        EXPECT_EQ(m_boxes.shown[0].title, "Quillomatics Error") << c.code;
        EXPECT_EQ(m_boxes.shown[0].text, c.text) << c.code;
        EXPECT_EQ(m_boxes.shown[0].buttons, 0u) << c.code;
        // A refused description must not leave a version behind on the widget.
        EXPECT_TRUE(widget->GetVersion().IsEmpty()) << c.code;
    }
    // A bundle named in upper case still gives its name.
    m_boxes.shown.clear();
    // The fake loader still holds the code -1 from the last row, so this load fails as well.
    EXPECT_EQ(LoadOutcome(*Widget(Home() + "/Shout.WIDGET")), "(failed)");
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    // The first 31 characters are the opening sentence with its closing line break, enough to
    // check the name without repeating the rest.
    EXPECT_EQ(m_boxes.shown[0].text.substr(0, 31), "Unable to load Widget 'Shout'.\n");
    // The runtime has the widget's name even though the load failed.
    EXPECT_EQ(ZebWidgetRuntime::Instance().GetWidgetName().ToStdString(), "Shout");
}

TEST_F(ZebWidgetTest, WithoutAnotherHostTheEnginesLoaderReadsTheDescription) {
    // With no host set, the engine's own loader parses the text, so the results below depend on
    // the description itself and not on values set in the fake.
    ZebSetWidgetLoaderHost(nullptr);
    Write("Clock.widget/main.zeb", "<widget version=\"1.7\"><window name=\"main\"/></widget>\n");
    Write("Broken.widget/main.zeb", "<widget><window></widget>\n");
    const QZRef<ZebWidget> clock = Widget(Home() + "/Clock.widget");
    EXPECT_EQ(LoadOutcome(*clock), "(loaded)");
    EXPECT_EQ(clock->GetVersion().ToStdString(), "1.7");
    EXPECT_TRUE(m_runtime.IsLoaded());
    EXPECT_TRUE(m_boxes.shown.empty());

    EXPECT_EQ(LoadOutcome(*Widget(Home() + "/Broken.widget")), "(failed)");
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text,
              "Unable to load Widget 'Broken'.\n\nThis Widget has syntax errors.\n\n(Mismatched end tag at "
              "line 1)");
    // Puts the fixture's fake loader back as the host.
    ZebSetWidgetLoaderHost(&m_loader);
}

// The texts the record shows come from the user's strings file. Texts are loaded once per
// process, so this case runs in a child of its own.
TEST(ZebWidgetLocalised, FailuresSpeakTheUsersLanguage) {
    // In this style the child starts the test program afresh instead of continuing as a fork, so
    // it does not inherit texts that earlier cases have already loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child passes only with exit code 0 and nothing on stderr. The strings file and the
    // locale are set up before the first text is looked up, since later changes would come too
    // late. Some literals are split after a hex escape because a following letter such as "c"
    // would otherwise be read as another hex digit.
    EXPECT_EXIT(
        {
            const std::string home = qztest::MakeTempDir("localised");
            fs::create_directories(home + "/Resources/fr");
            qztest::WriteBytes(
                home + "/Resources/fr/Localizable.strings",
                "\"Path is invalid\" = \"Chemin invalide\";\n"
                "\"Error unzipping widget\" = \"Erreur de d\xC3\xA9"
                "compression\";\n"
                "\"Quillomatics Error\" = \"Erreur de Quillomatics\";\n"
                "\"Unable to load Widget '%s'.\" = \"Impossible de charger \xC2\xAB%s\xC2\xBB.\";\n"
                "\"This Widget requires a newer version of Quillomatics (%s) than the one you are "
                "running (%s).\" = \"Il faut Quillomatics %s (vous avez %s).\";\n");
            widget_test::SandboxFolders folders(home + "/Documents", home + "/data", home + "/Resources");
            ZebRegWriteString(QZString(kZebRegLocale), QZString("fr_FR"));
            widget_test::RecordingBoxes boxes;
            widget_test::FakeLoader loader;
            loader.code = ZebWidgetLoaderHost::kNeedsNewerEngine;
            loader.minimumVersion = "3.0";
            qztest::WriteBytes(home + "/Clock.zeb", kDescription);
            qztest::WriteZip(home + "/Evil.widget", {FileEntry("../evil", "x")});
            std::string failures;
            const auto expect = [&failures](const std::string& got, const std::string& wanted) {
                // Mismatches are gathered as text because the parent sees only the child's exit
                // code and stderr; printing them all at the end shows every wrong text in one run.
                if (got != wanted) failures += "got '" + got + "', wanted '" + wanted + "'\n";
            };
            expect(LoadOutcome(*Widget(home + "/Missing.zeb")), "Chemin invalide");
            expect(LoadOutcome(*Widget(home + "/Evil.widget")),
                   "Erreur de d\xC3\xA9"
                   "compression");
            expect(LoadOutcome(*Widget(home + "/Clock.zeb")), "(failed)");
            expect(boxes.shown.size() == 1 ? boxes.shown[0].title : "(no box)", "Erreur de Quillomatics");
            expect(boxes.shown.size() == 1 ? boxes.shown[0].text : "(no box)",
                   "Impossible de charger \xC2\xAB"
                   "Clock\xC2\xBB.\n\nIl faut Quillomatics 3.0 (vous avez 2.1).");
            if (!failures.empty()) std::cerr << failures;
            std::exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
