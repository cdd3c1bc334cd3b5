// The manager's loaded and recent lists and their stored form, without processes: the records here
// have none running, which is what a child that died looks like.
#include <gtest/gtest.h>

#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "core/ZebRegistry.h"
#include "shell/CApplication.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::string Stored(const char* name) {
    QZString text;
    ZebRegReadString(QZString(name), text, QZString("<none>"));
    return text.ToStdString();
}

std::vector<std::string> Names(const CApplication::WidgetList& list) {
    std::vector<std::string> names;
    for (const ZebWidget* record : list) names.push_back(record->GetName().ToStdString());
    return names;
}

// The order of the members matters: folders comes before app, so the folder host is registered
// before the application is constructed and stays until it is gone. TearDown runs while app still
// exists, so a record left in one of its lists then lives on by the list's own reference.
class WidgetListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = qztest::MakeTempDir("widgets");
        // Stale stored lists, so that every write shows (a list is written only when it changed).
        ZebRegWriteString(QZString("LoadedWidgets"), QZString("stale"));
        ZebRegWriteString(QZString("RecentWidgets"), QZString("stale"));
    }
    void TearDown() override {
        for (ZebWidget* record : made) record->Release();
    }
    // A record of a widget file that exists; the test holds one reference.
    ZebWidget* Record(const std::string& name, bool builtIn = false) {
        // What makes a widget built-in is the folder its file lies in, so such a record gets its
        // file in Resources.
        const std::string path =
            shell_test::MakeWidgetFile(builtIn ? folders.resources : folder, name + ".zeb");
        made.push_back(new ZebWidget(QZString(path.c_str())));
        return made.back();
    }

    shell_test::TestFolders folders;
    CApplication app;
    std::string folder;
    std::vector<ZebWidget*> made;
};

// InsertWidgetInList returns whether the record was already in the list: false for B, A and C,
// true for the second A, which adds neither an entry nor a reference. The records go in out of
// order so that the sorting shows.
TEST_F(WidgetListsTest, LoadedListIsSortedByNameAndHoldsEachRecordOnce) {
    ZebWidget* b = Record("B");
    ZebWidget* a = Record("A");
    ZebWidget* c = Record("C");
    auto& loaded = app.LoadedWidgets();
    EXPECT_FALSE(app.InsertWidgetInList(b, loaded, true, 0));
    EXPECT_FALSE(app.InsertWidgetInList(a, loaded, true, 0));
    EXPECT_FALSE(app.InsertWidgetInList(c, loaded, true, 0));
    EXPECT_TRUE(app.InsertWidgetInList(a, loaded, true, 0));
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(a->GetRefCount(), 2);  // the test's and the list's
    EXPECT_TRUE(app.RemoveFromWidgetArray(a, loaded));
    // The second removal finds nothing and must not release again, or the test's own reference
    // would be lost.
    EXPECT_FALSE(app.RemoveFromWidgetArray(a, loaded));
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST_F(WidgetListsTest, RecentListKeepsTheTenNewestFirstWithoutDuplicates) {
    auto& recent = app.RecentWidgets();
    std::vector<ZebWidget*> records;
    // Each record goes in at the front, so after W0 to W10 the newest, W10, is first, and the
    // limit of ten has pushed W0 off the back.
    for (int i = 0; i < 11; ++i) records.push_back(Record("W" + std::to_string(i)));
    for (ZebWidget* record : records)
        app.InsertWidgetInList(record, recent, false, CApplication::kMaxRecentWidgets);
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front()->GetName().ToStdString(), "W10");
    EXPECT_EQ(recent.back()->GetName().ToStdString(), "W1");
    EXPECT_EQ(records[0]->GetRefCount(), 1);  // dropped from the list, released
    // W5 is still listed, so the call returns true, and it does not bring W5 to the front.
    EXPECT_TRUE(app.InsertWidgetInList(records[5], recent, false, CApplication::kMaxRecentWidgets));
    EXPECT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front()->GetName().ToStdString(), "W10");
}

TEST_F(WidgetListsTest, ClosingMovesToTheFrontOfRecentAndStoresBothLists) {
    ZebWidget* a = Record("A");
    ZebWidget* b = Record("B");
    app.InsertWidgetInList(b, app.RecentWidgets(), false, CApplication::kMaxRecentWidgets);
    app.InsertWidgetInList(a, app.LoadedWidgets(), true, 0);
    app.WidgetIsClosing(a);
    EXPECT_TRUE(app.LoadedWidgets().empty());
    EXPECT_EQ(Names(app.RecentWidgets()), (std::vector<std::string>{"A", "B"}));
    // The stored form is the paths in list order, joined by a carriage return with none after the
    // last.
    EXPECT_EQ(Stored("RecentWidgets"), a->GetPath().ToStdString() + "\r" + b->GetPath().ToStdString());
    EXPECT_EQ(Stored("LoadedWidgets"), "");
    // Closing what is no longer loaded changes nothing.
    app.WidgetIsClosing(a);
    EXPECT_EQ(Names(app.RecentWidgets()), (std::vector<std::string>{"A", "B"}));
}

TEST_F(WidgetListsTest, BuiltInWidgetsNeverReachTheRecentList) {
    ZebWidget* builtIn = Record("Welcome", true);
    app.InsertWidgetInList(builtIn, app.LoadedWidgets(), true, 0);
    app.WidgetIsClosing(builtIn);
    EXPECT_TRUE(app.LoadedWidgets().empty());
    EXPECT_TRUE(app.RecentWidgets().empty());
    EXPECT_EQ(Stored("LoadedWidgets"), "");
    // The recent list did not change, so its stored value was not rewritten, while the loaded list
    // was stored as empty.
    EXPECT_EQ(Stored("RecentWidgets"), "stale");
}

TEST_F(WidgetListsTest, SavingTheLoadedListPrunesEndedProcessesIntoRecentWithoutStoringRecent) {
    ZebWidget* a = Record("A");
    ZebWidget* b = Record("B");
    ZebWidget* builtIn = Record("Update", true);
    for (ZebWidget* record : {a, b, builtIn}) app.InsertWidgetInList(record, app.LoadedWidgets(), true, 0);
    // None of the three records has a running process, so saving takes them all out of the loaded
    // list. They leave in sorted order, A before B, and each goes to the front of the recent list,
    // which therefore reads B, A. The built-in one is just released.
    app.SaveWidgetArray(CApplication::Which::Loaded);
    EXPECT_TRUE(app.LoadedWidgets().empty());
    EXPECT_EQ(Names(app.RecentWidgets()), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Stored("LoadedWidgets"), "");
    // Recent has changed in memory only; storing it takes a save of its own.
    EXPECT_EQ(Stored("RecentWidgets"), "stale");
    EXPECT_EQ(builtIn->GetRefCount(), 1);
}

TEST_F(WidgetListsTest, ReadingAListKeepsWhatExistsAndStopsAtAnEmptyItem) {
    // The records are made here to have files on disk; the test needs just their paths.
    const std::string a = Record("A")->GetPath().ToStdString();
    const std::string c = Record("C")->GetPath().ToStdString();
    const std::string gone = folder + "/Gone.zeb";
    // The items are A, Gone, C, an empty one and A again. Gone is skipped because it has no file,
    // and the empty item between the two carriage returns ends the reading, so the last A is not
    // reached.
    ZebRegWriteString(QZString("LoadedWidgets"), QZString((a + "\r" + gone + "\r" + c + "\r\r" + a).c_str()));
    CApplication::WidgetList list;
    app.LoadWidgetArray(list, "LoadedWidgets", true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetPath().ToStdString(), a);
    EXPECT_EQ(list[1]->GetPath().ToStdString(), c);
    // The caller owns one reference to each record that was read.
    for (ZebWidget* record : list) record->Release();
}

TEST_F(WidgetListsTest, LookupsAreNewestFirstByPathOrName) {
    ZebWidget* a = Record("A");
    ZebWidget* b = Record("B");
    app.InsertWidgetInList(a, app.LoadedWidgets(), true, 0);
    app.InsertWidgetInList(b, app.RecentWidgets(), false, 10);
    EXPECT_EQ(app.FindLoadedWidget(QZString("A")), a);
    EXPECT_EQ(app.FindLoadedWidget(a->GetPath()), a);
    EXPECT_EQ(app.FindLoadedWidget(QZString("a")), nullptr);  // exact
    EXPECT_EQ(app.FindRecentWidget(QZString("B")), b);
    EXPECT_EQ(app.FindLoadedWidgetByPath(QZString("A")), nullptr);
    // A is loaded without a process, yet an id of -1 must not find it.
    EXPECT_EQ(app.FindLoadedWidgetByProcessID(-1), nullptr);
    // A path counts as built-in when it lies directly in the Resources folder. Case and a trailing
    // slash do not matter, a subfolder such as x does not count, and the files need not exist.
    EXPECT_TRUE(CApplication::IsBuiltInWidget(QZString((folders.resources + "/Welcome.widget").c_str())));
    EXPECT_TRUE(
        CApplication::IsBuiltInWidget(QZString((folders.root + "/RESOURCES/Update.widget/").c_str())));
    EXPECT_FALSE(CApplication::IsBuiltInWidget(QZString((folders.resources + "/x/Welcome.widget").c_str())));
}

}  // namespace
