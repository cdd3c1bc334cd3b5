// The smaller pieces of the utility layer: balloons and sounds, the log time stamp, and the
// stand-ins installed behind the core's hosts.
#include <gtest/gtest.h>

#include <QLocale>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/ZebFolders.h"
#include "core/ZebMessageBox.h"
#include "core/ZebUILocale.h"
#include "script/utilities/ZebLogTimestamp.h"
#include "script/utilities/ZebUserFeedback.h"
#include "script/utilities/ZebUtilityServices.h"
#include "tests/script/utilities/UtilityTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Can stand in for the tray, the manager's sender or the sound player, and notes each call with
// its own name in front, so the list shows both who was reached and in what order.
class Recorder final : public ZebBalloonTarget, public ZebSoundPlayer {
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) {}
    void ShowBalloon(const QZString& text) override { calls.push_back(m_name + ":" + text.ToStdString()); }
    void Play(const QZString& path) override { calls.push_back(m_name + " plays:" + path.ToStdString()); }
    // Shared by all recorders to keep one order across them; each part of the test clears it
    // first.
    static std::vector<std::string> calls;

private:
    std::string m_name;
};
std::vector<std::string> Recorder::calls;

TEST(ZebUserFeedback, BalloonsGoToTheTrayInTheManagerElseToTheManager) {
    Recorder tray("tray");
    Recorder sender("sender");
    Recorder::calls.clear();
    // With neither target set the text is dropped, so no entry for it appears below.
    ZebShowBalloon(QZString("nobody"));
    ZebSetManagerBalloonSender(&sender);
    // The literal is split because "e" is a hex digit and would otherwise become part of the \x9F
    // escape.
    ZebShowBalloon(
        QZString("Gr\xC3\xBC\xC3\x9F"
                 "e"));
    ZebSetTrayBalloon(&tray);
    // The sender is still set here; the tray comes first whenever there is one.
    ZebShowBalloon(QZString("in the manager"));
    ZebSetTrayBalloon(nullptr);
    ZebSetManagerBalloonSender(nullptr);
    EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"sender:Gr\xC3\xBC\xC3\x9F"
                                                         "e",
                                                         "tray:in the manager"}));

    Recorder player("player");
    Recorder::calls.clear();
    // Without a player the call still reports success and leaves no entry.
    EXPECT_TRUE(ZebPlaySound(QZString("/a/ding.wav")));
    ZebSetSoundPlayer(&player);
    EXPECT_TRUE(ZebPlaySound(QZString("/a/ding.wav")));
    EXPECT_TRUE(ZebPlaySound(QZString()));
    ZebSetSoundPlayer(nullptr);
    EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"player plays:/a/ding.wav", "player plays:"}));
    // No expectation: the call only has to return.
    ZebBeep();
}

TEST(ZebLogTimestamp, DateTimeAndMilliseconds) {
    const std::string stamp = ZebLogTimestamp().ToStdString();
    EXPECT_TRUE(std::regex_match(stamp, std::regex("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}: ")))
        << stamp;
}

TEST(ZebUtilityServices, InstallTheStandInsBehindTheCoresHosts) {
    // Installs the hosts for the whole process; the last lines take out three of them so that
    // later tests do not find them.
    ZebInstallUtilityServices();
    QZString path;
    ZebGetFolderPath(kZebFolderLocalAppData, path);
    EXPECT_EQ(path.ToStdString(), std::getenv("XDG_DATA_HOME"));
    ZebGetFolderPath(kZebFolderStartup, path);
    EXPECT_EQ(path.ToStdString(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart");
    ZebGetFolderPath(kZebFolderDocuments, path);
    EXPECT_EQ(path.ToStdString(), std::string(std::getenv("HOME")) + "/Documents");
    EXPECT_EQ(ZebGetMyWidgetsFolder().ToStdString(),
              std::string(std::getenv("HOME")) + "/Documents/My Widgets");
    // This kind has no folder; path still holds the Documents folder from before, so it must be
    // overwritten with an empty text.
    ZebGetFolderPath(kZebFolderWidgetData, path);
    EXPECT_EQ(path.ToStdString(), "");
    EXPECT_EQ(ZebGetResourcesFolder().ToStdString(),
              fs::read_symlink("/proc/self/exe").parent_path().string() + "/Resources");
    // The name "C" stands for no language, so en_US is expected in its place.
    const std::string system = QLocale::system().name().toStdString();
    EXPECT_EQ(ZebGetUILocale().ToStdString(), system == "C" ? "en_US" : system);

    utiltest::ScriptedModal modal;
    modal.answers = {2};
    // The second button's number comes back, which shows that the installed host reaches the modal
    // service.
    EXPECT_EQ(ZebMessageBox(QZString("T"), QZString("x"), QZString("A"), QZString("B")), 2);
    ASSERT_EQ(modal.boxes.size(), 1u);
    ZebSetMessageBoxHost(nullptr);
    ZebSetFolderHost(nullptr);
    ZebSetUILocaleHost(nullptr);
}

}  // namespace
