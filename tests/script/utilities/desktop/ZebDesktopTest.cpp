// Opening, revealing, the Trash window and tellWidget against a private desktop: a fake xdg-open
// that records its argument list, and fake D-Bus services of the file manager and the manager.
#include <gtest/gtest.h>

#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "script/utilities/ZebEngineObject.h"
#include "script/utilities/ZebShellOpen.h"
#include "script/utilities/ZebTrash.h"
#include "tests/core/ElementTestSupport.h"
#include "tests/script/utilities/UtilityTestSupport.h"
#include "tests/script/utilities/desktop/DesktopTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using desktoptest::FakeService;
using desktoptest::OpenCalls;
using desktoptest::WaitFor;
using Calls = std::vector<std::vector<std::string>>;

namespace {

// One xdg-open log serves the whole run, so each test notes how many calls it held at the start
// and looks only at later ones.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from here and keeps the test body from running, so no test touches a
        // desktop that failed to start.
        if (!desktoptest::SkipReason().empty()) GTEST_SKIP() << desktoptest::SkipReason();
        m_before = OpenCalls().size();
    }
    // The xdg-open calls made by this test.
    Calls NewOpenCalls(std::size_t count) {
        // xdg-open is a process of its own and may write its record after the call under test
        // returned. A wait that runs out is not reported here; the caller sees too few calls.
        WaitFor([&] { return OpenCalls().size() >= m_before + count; });
        Calls all = OpenCalls();
        // The min keeps the start iterator within the list should the log hold fewer calls than at
        // the start.
        return Calls(all.begin() + static_cast<long>(std::min(m_before, all.size())), all.end());
    }
    std::string FileUrl(const fs::path& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path.string()))
            .toString(QUrl::FullyEncoded)
            .toStdString();
    }

    elements_test::LogCapture log;

private:
    std::size_t m_before = 0;
};

TEST_F(DesktopTest, DocumentsOpenWithTheirPathAsOneArgumentAndNoShell) {
    const fs::path root = qztest::MakeTempDir("open");
    // Quotes, a command substitution, an apostrophe, a semicolon and a non-ASCII letter: a shell
    // given this name unquoted would split it or run parts of it.
    const fs::path document = root / "My \"Report\" $(touch pwned) 'caf\xC3\xA9'; rm -rf x.txt";
    utiltest::WriteFile(document, "x");
    EXPECT_TRUE(ZebOpenDocument(utiltest::Q(document)));
    const Calls calls = NewOpenCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 1u);
    EXPECT_EQ(calls[0][0], FileUrl(document));
    // Decoding the recorded address must give back the very path, so the escaping lost nothing.
    EXPECT_EQ(QUrl(QString::fromStdString(calls[0][0])).toLocalFile().toStdString(), document.string());
    // An executed "touch pwned" would leave its file in the working directory or, had the opener
    // changed folder, beside the document.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(root / "pwned"));

    EXPECT_FALSE(ZebOpenDocument(utiltest::Q(root / "missing.txt")));
    EXPECT_FALSE(ZebOpenDocument(QZString()));
    // The whole log is compared: the missing file logs one line, while the empty path and the
    // successful open log none.
    EXPECT_EQ(log.lines, std::vector<std::string>{"open: " + (root / "missing.txt").string() +
                                                  ": No such file or directory"});
}

TEST_F(DesktopTest, AddressesWithoutASchemeGetHttp) {
    EXPECT_TRUE(ZebOpenURL(QZString("www.example.com/a b?q=1")));
    EXPECT_TRUE(ZebOpenURL(QZString("ftp://files.example.com/x")));
    // Each address starts its own xdg-open, so the two may record themselves in either order.
    Calls calls = NewOpenCalls(2);
    // Sorting puts "ftp" before "http", which fixes the order the expected list uses.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Calls{{"ftp://files.example.com/x"}, {"http://www.example.com/a%20b?q=1"}}));
}

TEST_F(DesktopTest, RevealSelectsTheItemThroughTheFileManager) {
    FakeService fileManager("filemanager");
    ASSERT_TRUE(fileManager.IsServing());
    const fs::path item = fs::path(qztest::MakeTempDir("reveal")) / "Clock 1.widget";
    utiltest::WriteFile(item, "x");
    EXPECT_TRUE(ZebRevealInExplorer(utiltest::Q(item)));
    EXPECT_TRUE(WaitFor([&] { return !fileManager.Calls().empty(); }));
    // The line is the member, the list of one address and an empty last argument, hence the tab at
    // the end.
    EXPECT_EQ(fileManager.Calls(), std::vector<std::string>{"ShowItems\t" + FileUrl(item) + "\t"});
    EXPECT_FALSE(ZebRevealInExplorer(utiltest::Q(item.parent_path() / "missing")));

    EXPECT_TRUE(ZebOpenTrash());
    // A count of two, one ShowItems and one ShowFolders, also shows that revealing the missing
    // item sent nothing.
    EXPECT_TRUE(WaitFor([&] { return fileManager.Calls().size() == 2; }));
    EXPECT_EQ(fileManager.Calls().back(), "ShowFolders\ttrash:///\t");
    // With a count of 0 the wait ends at once, so this reads the log as it stands: the file
    // manager answered and xdg-open was not needed.
    EXPECT_TRUE(NewOpenCalls(0).empty());
}

TEST_F(DesktopTest, WithoutAFileManagerRevealOpensTheFolder) {
    const fs::path item = fs::path(qztest::MakeTempDir("reveal")) / "a.txt";
    utiltest::WriteFile(item, "x");
    EXPECT_TRUE(ZebRevealInExplorer(utiltest::Q(item)));
    // No fake owns the file manager's name here, so the fallback hands xdg-open the parent folder,
    // not the item.
    EXPECT_EQ(NewOpenCalls(1), Calls{{FileUrl(item.parent_path())}});
}

TEST_F(DesktopTest, AFileManagerThatFailsFallsBackToTheFolder) {
    FakeService fileManager("failing-filemanager");
    ASSERT_TRUE(fileManager.IsServing());
    const fs::path item = fs::path(qztest::MakeTempDir("reveal")) / "a.txt";
    utiltest::WriteFile(item, "x");
    EXPECT_TRUE(ZebRevealInExplorer(utiltest::Q(item)));
    EXPECT_EQ(NewOpenCalls(1), Calls{{FileUrl(item.parent_path())}});
    // The text after the colon is the message of the error reply that the fake sends.
    EXPECT_EQ(log.lines, std::vector<std::string>{"file manager: the file manager failed"});
}

// The manager's object is looked for once per process, so each case runs in a process of its own.
void Isolated(const std::function<std::string()>& body) {
    // The threadsafe style starts the test program anew and runs this test in it from the
    // beginning, so the child has no earlier lookup in memory.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failure = body();
            if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
            std::exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST_F(DesktopTest, TellWidgetReachesTheManager) {
    Isolated([] {
        elements_test::LogCapture childLog;
        // The service must be up before the first ZebTellWidget, since that call does the one
        // lookup of this process.
        FakeService engine("engine");
        if (!engine.IsServing()) return std::string("the fake manager did not start");
        // The literal is split because "e" is a hex digit and would otherwise be read as part of
        // the escape \x9F.
        ZebTellWidget(QZString("/home/a/My Widgets/Clock.widget"), QZString("Gr\xC3\xBC\xC3\x9F"
                                                                            "e \xF0\x9F\x98\x80"));
        if (!WaitFor([&] { return !engine.Calls().empty(); })) return std::string("no call arrived");
        const std::vector<std::string> calls = engine.Calls();
        const std::string wanted =
            "TellWidget\t/home/a/My Widgets/Clock.widget\tGr\xC3\xBC\xC3\x9F"
            "e \xF0\x9F\x98\x80";
        if (calls != std::vector<std::string>{wanted}) return "calls: " + calls.front();
        if (!childLog.errors.empty()) return "logged: " + childLog.errors.front();
        return std::string();
    });
}

TEST_F(DesktopTest, WithoutTheManagerTellWidgetLogsAndDoesNotTryAgain) {
    Isolated([] {
        elements_test::LogCapture childLog;
        // This first call finds no manager, and that outcome is what the rest of the test expects
        // to be remembered.
        ZebTellWidget(QZString("Clock"), QZString("hello"));
        if (ZebGetEngineObject() != nullptr) return std::string("an object without a manager");
        FakeService engine("engine");
        if (!engine.IsServing()) return std::string("the fake manager did not start");
        ZebTellWidget(QZString("Clock"), QZString("hello"));
        // The condition never holds, so this only runs the event loop for about 300 ms, giving a
        // stray call time to reach the fake.
        WaitFor([] { return false; }, 300);
        if (!engine.Calls().empty()) return std::string("tried again after the failure");
        // One error line for each of the two ZebTellWidget calls; the lookup between them adds
        // none.
        if (childLog.errors != std::vector<std::string>(2, "Unable to communicate to Widget."))
            return "logged " + std::to_string(childLog.errors.size()) + " error lines";
        return std::string();
    });
}

}  // namespace
