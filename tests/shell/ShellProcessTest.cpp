// The real executable in both roles: the start-up branches of the manager, a child's refusals and
// the hand-over of a second start.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "core/ZebRegistry.h"
#include "platform/ipc/IpcListener.h"
#include "shell/ZebTrayEndpoint.h"
#include "tests/shell/EngineProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;
using shell_test::EngineRun;
using shell_test::StoredText;
using shell_test::WaitFor;

// The log line that marks the end of a manager's start-up. The tests wait for it before they read
// the output or the stored settings, which could otherwise still change.
constexpr const char* kStartedLine = "Background timers started";

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// XDG_CONFIG_HOME has to be set, since a string can't be built from a null pointer.
std::string AutostartEntry() {
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/Quillomatics.desktop";
}

// Asks whether the manager's endpoint is claimed, which covers a manager started by any process
// and needs no process id.
bool ManagerRuns() { return qz::IpcListener::IsClaimed(ZebTrayEndpointName()); }

class ShellProcessTest : public ::testing::Test {
protected:
    // Starts a manager and waits until its start-up is over.
    std::unique_ptr<EngineRun> StartManager(const std::vector<std::string>& arguments = {}) {
        auto manager = std::make_unique<EngineRun>(engine.Executable(), arguments);
        // An EXPECT and not an ASSERT, because gtest's fatal checks return without a value and
        // can't be used in a function that returns one. A failed wait is reported and the test
        // goes on.
        EXPECT_TRUE(WaitFor([&] { return manager->Output().find(kStartedLine) != std::string::npos; }))
            << manager->Output();
        return manager;
    }
    shell_test::EngineInstall engine;
};

TEST_F(ShellProcessTest, AChildWithoutAPathShowsWhyAndEnds) {
    EngineRun child(engine.Executable(), {"--child"});
    // The refusal still counts as a normal end, with code 0. The reason is found in the output
    // because boxes are answered automatically and the log is copied to stderr.
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_NE(child.Output().find("\"No widget specified.\""), std::string::npos) << child.Output();
}

TEST_F(ShellProcessTest, AChildWithoutAManagerEndsAtOnceWithoutABox) {
    // The path is a real widget of the installation, so the absent manager is what makes the child
    // end.
    EngineRun child(engine.Executable(), {"--child", engine.Resources() + "/Welcome.widget"});
    EXPECT_EQ(child.Wait(10s), 0);
    EXPECT_EQ(child.Output().find("message box"), std::string::npos) << child.Output();
}

TEST_F(ShellProcessTest, AnUpgradeWaitsForTheUpdateWidgetAndPutsTheAutostartEntryInPlaceOnlyBelow183) {
    struct Row {
        const char* lastVersion;
        bool autostart;
    };
    // The rows sit on both sides of the limit: 1.8.2 gets the autostart entry and 1.8.3 doesn't.
    // Both are older than 2.1, so the update widget runs in both rounds.
    for (const Row row : {Row{"1.8.2", true}, Row{"1.8.3", false}}) {
        SCOPED_TRACE(row.lastVersion);
        // The first round leaves an entry behind, which would spoil the second round's check.
        // Removing a file that isn't there is no error.
        std::filesystem::remove(AutostartEntry());
        // Written again in each round, because the start-up before it has raised the stored
        // version to 2.1.
        ZebRegWriteString(QZString("lastVersion"), QZString(row.lastVersion));
        auto manager = StartManager({std::string(QZ_TEST_DATA_DIR) + "/widgets/Plain.zeb"});
        const std::string output = manager->Output();
        // The update widget ran as a child, and the command line's widget was forgotten.
        EXPECT_NE(output.find("--child " + engine.Resources() + "/Update.widget"), std::string::npos)
            << output;
        EXPECT_EQ(output.find("Plain.zeb"), std::string::npos) << output;
        EXPECT_EQ(StoredText("lastVersion"), "2.1");
        EXPECT_EQ(Exists(AutostartEntry()), row.autostart);
        EXPECT_EQ(StoredText("LoadedWidgets").find("Update.widget"), std::string::npos);
        EXPECT_EQ(manager->EndSession(), 0);
        // The endpoint must be free again before the next round; with a manager still running, the
        // next start would hand its path over and end.
        EXPECT_FALSE(ManagerRuns());
    }
}

TEST_F(ShellProcessTest, EqualVersionsRunNeitherTheUpdateNorTheFirstRun) {
    ZebRegWriteString(QZString("lastVersion"), QZString("2.1"));
    // A probe for the first run, which deletes the settings of every widget: if this value
    // survives, that branch wasn't taken.
    ZebRegWriteString(QZString("Widgets\\Kept\\value"), QZString("still here"));
    auto manager = StartManager();
    const std::string output = manager->Output();
    EXPECT_EQ(output.find("Update.widget"), std::string::npos) << output;
    EXPECT_EQ(output.find("Welcome.widget"), std::string::npos) << output;
    EXPECT_FALSE(Exists(AutostartEntry()));
    EXPECT_EQ(StoredText("Widgets\\Kept\\value"), "still here");
    EXPECT_EQ(manager->EndSession(), 0);
}

TEST_F(ShellProcessTest, WithoutATrayTheManagerRunsAndSaysSoOnce) {
    ZebRegWriteString(QZString("lastVersion"), QZString("2.1"));
    // The offscreen platform of these runs offers no tray, so no further preparation is needed.
    auto manager = StartManager();
    EXPECT_TRUE(manager->IsRunning());
    const std::string output = manager->Output();
    const size_t said = output.find("no notification area is available");
    EXPECT_NE(said, std::string::npos) << output;
    // The search resumes one character after the first hit, so a repeated message would be found.
    // If there was no first hit, npos + 1 wraps to 0 and the whole output is searched again, so
    // only the check above fails.
    EXPECT_EQ(output.find("no notification area is available", said + 1), std::string::npos) << output;
    EXPECT_EQ(manager->EndSession(), 0);
}

TEST_F(ShellProcessTest, ASecondStartHandsItsPathOverMadeAbsoluteAndEnds) {
    ZebRegWriteString(QZString("lastVersion"), QZString("2.1"));
    auto manager = StartManager();
    const std::string folder = std::string(QZ_TEST_DATA_DIR) + "/widgets";
    // The second start gets a working folder that the manager wasn't given. The relative
    // "Plain.zeb" can therefore be found only if the second start resolves it against its own
    // folder before handing it over.
    EngineRun second(engine.Executable(), {"Plain.zeb"}, folder);
    EXPECT_EQ(second.Wait(10s), 0) << second.Output();
    const std::string expected = "StartWidgetProcess created widget with path: " + folder + "/Plain.zeb";
    // The second process may end before the manager has acted on the message, so the manager's
    // output is polled and not read once.
    EXPECT_TRUE(WaitFor([&] { return manager->Output().find(expected) != std::string::npos; }))
        << manager->Output();
    // The switches are honoured while a manager runs, and hand nothing over.
    EngineRun registering(engine.Executable(), {"-Register"});
    EXPECT_EQ(registering.Wait(10s), 0);
    // Registering must end only its own process and leave the running manager alone.
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_EQ(manager->EndSession(), 0);
}

}  // namespace
