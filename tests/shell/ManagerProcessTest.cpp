// The manager's side in this process, with children that are the real executable: opening,
// listing, closing, re-opening and reloading widgets with the stored lists checked, a child killed
// from outside, a child that never returns from its script, tells, a child whose onLoad fails, and
// the first run's welcome widget inside the manager.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ZebFolders.h"
#include "core/ZebRegistry.h"
#include "platform/ipcqt/IpcServer.h"
#include "shell/CApplication.h"
#include "shell/ZebTrayEndpoint.h"
#include "tests/shell/EngineProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;
using shell_test::EngineRun;
using shell_test::StoredText;
using shell_test::WaitFor;
namespace fs = std::filesystem;

bool Gone(pid_t pid) { return pid <= 0 || ::kill(pid, 0) != 0; }

// The engine's folders as an installed engine has them, with the Resources folder of the test's
// installation.
class InstalledFolders final : public ZebFolderHost {
public:
    explicit InstalledFolders(const std::string& resources) : m_resources(resources) {}
    QZString GetFolderPath(int kind) override { return m_previous->GetFolderPath(kind); }
    QZString GetResourcesFolder() override { return QZString(m_resources.c_str()); }
    void Install() {
        m_previous = &ZebGetFolderHost();
        ZebSetFolderHost(this);
    }

private:
    std::string m_resources;
    ZebFolderHost* m_previous = nullptr;
};

class ManagerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        CApplication::SetChildExecutable(engine.Executable());
        folder = qztest::MakeTempDir("widgets");
        app = std::make_unique<CApplication>();
        app->InstallServices();
        folders.Install();
    }
    void TearDown() override {
        std::vector<pid_t> pids;
        for (ZebWidget* record : app->LoadedWidgets()) pids.push_back(record->GetProcessId());
        app->ExitInstance();
        app.reset();
        for (pid_t pid : pids) WaitFor([&] { return Gone(pid); }, 10s);
        ZebSetFolderHost(nullptr);
        CApplication::SetChildExecutable(std::string());
    }
    void StartManager(const char* lastVersion = "2.1") {
        ZebRegWriteString(QZString("lastVersion"), QZString(lastVersion));
        ASSERT_TRUE(app->InitInstance(ZebParseCommandLine({})));
    }
    // A copy of a test widget under a name of its own.
    std::string Widget(const char* fixture, const std::string& name) {
        const std::string path = folder + "/" + name + ".zeb";
        fs::copy_file(std::string(QZ_TEST_DATA_DIR) + "/widgets/" + fixture, path);
        return path;
    }
    ZebWidget* Loaded(const std::string& path) { return app->FindLoadedWidgetByPath(QZString(path.c_str())); }
    // Waits until the loaded widget's child has announced its endpoint; its process id.
    pid_t Announced(const std::string& path) {
        pid_t pid = -1;
        EXPECT_TRUE(WaitFor([&] {
            ZebWidget* record = Loaded(path);
            if (record == nullptr || record->GetEndpointWindow() == nullptr) return false;
            pid = record->GetProcessId();
            return true;
        })) << path;
        return pid;
    }

    shell_test::EngineInstall engine;
    InstalledFolders folders{engine.Resources()};
    std::string folder;
    std::unique_ptr<CApplication> app;
};

TEST_F(ManagerProcessTest, WidgetsOpenListCloseReopenAndReloadWithTheirStoredLists) {
    StartManager();
    const std::string b = Widget("Plain.zeb", "B");
    const std::string a = Widget("Plain.zeb", "A");
    app->LaunchWidget(QZString(b.c_str()), false);
    app->LaunchWidget(QZString(a.c_str()), false);
    EXPECT_EQ(StoredText("LoadedWidgets"), a + "\r" + b);
    const pid_t firstA = Announced(a);
    Announced(b);

    // Opening a running widget starts it again; the record stays the same.
    ZebWidget* recordA = Loaded(a);
    app->LaunchWidget(QZString(a.c_str()), false);
    EXPECT_TRUE(WaitFor([&] { return Gone(firstA); }));
    const pid_t secondA = Announced(a);
    EXPECT_NE(secondA, firstA);
    EXPECT_EQ(Loaded(a), recordA);
    EXPECT_EQ(StoredText("LoadedWidgets"), a + "\r" + b);

    // A reload message starts it once more.
    app->OnReloadWidgetMessage(secondA);
    EXPECT_TRUE(WaitFor([&] { return Gone(secondA); }));
    EXPECT_NE(Announced(a), secondA);

    // Closing: the child quits by itself and tells the manager, which moves it to the recent list.
    ZebWidget* recordB = Loaded(b);
    const pid_t pidB = recordB->GetProcessId();
    app->CloseWidget(recordB);
    EXPECT_TRUE(WaitFor([&] { return StoredText("RecentWidgets") == b; })) << StoredText("RecentWidgets");
    EXPECT_EQ(StoredText("LoadedWidgets"), a);
    EXPECT_TRUE(WaitFor([&] { return Gone(pidB); }));

    // Re-opening it takes the same record from the recent list back to the loaded one.
    ASSERT_EQ(app->FindRecentWidget(QZString(b.c_str())), recordB);
    app->LaunchWidget(QZString(b.c_str()), false);
    EXPECT_EQ(Loaded(b), recordB);
    EXPECT_EQ(app->FindRecentWidget(QZString(b.c_str())), nullptr);
    EXPECT_EQ(StoredText("RecentWidgets"), "");
    EXPECT_EQ(StoredText("LoadedWidgets"), a + "\r" + b);
    Announced(b);
}

TEST_F(ManagerProcessTest, AKilledChildMovesToRecentAndWhatItSavedBeforeSurvives) {
    StartManager();
    const std::string counter = Widget("Counter.zeb", "Counter");
    app->LaunchWidget(QZString(counter.c_str()), false);
    Announced(counter);
    app->CloseWidget(Loaded(counter));
    EXPECT_TRUE(WaitFor([&] { return StoredText("Widgets\\Counter\\runs") == "1"; }))
        << StoredText("Widgets\\Counter\\runs");

    app->LaunchWidget(QZString(counter.c_str()), false);
    const pid_t pid = Announced(counter);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_TRUE(WaitFor([&] { return !app->IsWidgetProcessRunning(Loaded(counter)); }));
    EXPECT_EQ(StoredText("Widgets\\Counter\\runs"), "1");

    // The next save of the loaded list finds it ended and moves it to the recent list.
    const std::string plain = Widget("Plain.zeb", "Plain");
    app->LaunchWidget(QZString(plain.c_str()), false);
    EXPECT_EQ(StoredText("LoadedWidgets"), plain);
    EXPECT_NE(app->FindRecentWidget(QZString(counter.c_str())), nullptr);
    Announced(plain);
}

TEST_F(ManagerProcessTest, AChildWhoseScriptNeverReturnsIsEndedByClose) {
    StartManager();
    const std::string loops = Widget("Loops.zeb", "Loops");
    app->LaunchWidget(QZString(loops.c_str()), false);
    const pid_t pid = Announced(loops);
    ::usleep(600 * 1000);  // its timer has started the endless script
    app->CloseWidget(Loaded(loops));
    EXPECT_FALSE(WaitFor([&] { return Gone(pid); }, 2s));  // it does not quit by itself
    EXPECT_TRUE(WaitFor([&] { return Gone(pid); }, 10s));
    EXPECT_EQ(StoredText("RecentWidgets"), loops);
    EXPECT_EQ(Loaded(loops), nullptr);
}

TEST_F(ManagerProcessTest, ATellStartsAWidgetThatIsNotLoadedAndReachesItOnceItAnnouncedItself) {
    StartManager();
    const std::string told = Widget("Told.zeb", "Told");
    app->TellOrStartWidget(QZString(told.c_str()), QZString("first"));
    Announced(told);
    app->TellOrStartWidget(QZString("Told"), QZString("second"));  // by name, now loaded
    ::usleep(500 * 1000);
    app->CloseWidget(Loaded(told));
    EXPECT_TRUE(WaitFor([&] { return StoredText("Widgets\\Told\\told") == "[first][second]"; }))
        << StoredText("Widgets\\Told\\told");
}

TEST_F(ManagerProcessTest, AChildWhoseOnLoadFailsWhileInvisibleEndsWithCodeOne) {
    qz::IpcServer::Claim claim = qz::IpcServer::ClaimEndpoint(ZebTrayEndpointName());
    ASSERT_TRUE(claim.server);
    EngineRun child(engine.Executable(),
                    {"--child", std::string(QZ_TEST_DATA_DIR) + "/widgets/FailsInvisible.zeb"});
    EXPECT_EQ(child.Wait(), 1) << child.Output();
    EXPECT_NE(child.Output().find("FailsInvisible was unable to load itself successfully."),
              std::string::npos)
        << child.Output();
}

TEST_F(ManagerProcessTest, TheFirstRunRunsTheWelcomeWidgetInsideAndStartsTheTimersOnlyWhenItCloses) {
    ZebRegWriteString(QZString("LoadedWidgets"), QZString("/gone.zeb"));
    ZebRegWriteString(QZString("RecentWidgets"), QZString("/gone.zeb"));
    ZebRegWriteString(QZString("Widgets\\Old\\value"), QZString("x"));
    StartManager("");
    EXPECT_EQ(StoredText("lastVersion"), "2.1");
    // Both lists and every widget's settings were deleted before anything was read.
    EXPECT_EQ(StoredText("LoadedWidgets"), "<none>");
    EXPECT_EQ(StoredText("RecentWidgets"), "<none>");
    EXPECT_EQ(StoredText("Widgets\\Old\\value"), "<none>");
    ASSERT_NE(app->GetCurrentWidget(), nullptr);
    EXPECT_EQ(app->GetCurrentWidget()->GetName().ToStdString(), "Welcome");
    EXPECT_TRUE(fs::exists(std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/Quillomatics.desktop"));
    EXPECT_FALSE(app->IsUpdateCheckArmed());

    app->OnCloseRequest();
    EXPECT_EQ(app->GetCurrentWidget(), nullptr);
    EXPECT_TRUE(app->IsUpdateCheckArmed());
    app->OnCloseRequest();  // a second request finds no widget and changes nothing
    EXPECT_TRUE(app->IsUpdateCheckArmed());
}

}  // namespace
