/*
 * Checks how a path is quoted for an Exec line and how the startup entry is written. The tests
 * that write point XDG_CONFIG_HOME at a fresh folder, install a folder host, call the installer
 * and take the host away again.
 */
#include "script/utilities/ZebAutostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/ZebFolders.h"
#include "script/utilities/ZebStandardFolders.h"
#include "tests/script/utilities/UtilityTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

TEST(ZebAutostart, ExecArgumentsAreQuotedByTheDesktopEntryRules) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Two layers of escaping apply. Inside the quotes $ becomes \$, then backslashes are doubled
    // for the file, giving \\$, and a lone backslash ends as four. A newline is written as \n with
    // one backslash, and % is doubled without calling for quotes.
    const Case cases[] = {
        {"/usr/bin/Quillomatics", "/usr/bin/Quillomatics"},
        {"/opt/My Apps/Quillomatics", "\"/opt/My Apps/Quillomatics\""},
        {"/opt/a$b`c\"d\\e/q", "\"/opt/a\\\\$b\\\\`c\\\\\"d\\\\\\\\e/q\""},
        {"/opt/100%/q", "/opt/100%%/q"},
        {"/opt/it's/q", "\"/opt/it's/q\""},
        {"/opt/a;b|c&d/q", "\"/opt/a;b|c&d/q\""},
        {"/opt/line\nbreak/q", "\"/opt/line\\nbreak/q\""},
        {"/opt/tab\there/q", "\"/opt/tab\\there/q\""},
        {"/opt/caf\xC3\xA9/q", "/opt/caf\xC3\xA9/q"},
    };
    for (const Case& c : cases) EXPECT_EQ(ZebDesktopExecArgument(c.in), c.out) << c.in;
}

TEST(ZebAutostart, WritesTheEntryForTheRunningExecutable) {
    utiltest::ScopedEnv config("XDG_CONFIG_HOME", qztest::MakeTempDir("config"));
    ZebStandardFolders folders;
    // The host is a pointer to a local, so it must be reset before folders goes out of scope.
    ZebSetFolderHost(&folders);
    const fs::path autostart = fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart";
    // An old entry is there first, to show that it is replaced whole and not appended to.
    utiltest::WriteFile(autostart / "Quillomatics.desktop", "[Desktop Entry]\nExec=/old/path\n");
    ZebInstallStartupShortcut();
    ZebSetFolderHost(nullptr);
    const std::string executable = fs::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(utiltest::ReadFile(autostart / "Quillomatics.desktop"),
              "[Desktop Entry]\nType=Application\nName=Quillomatics\nExec=" +
                  ZebDesktopExecArgument(executable) + "\n");
    // No second file, such as a temporary one, is left beside the entry.
    EXPECT_EQ(utiltest::Listing(autostart), std::vector<std::string>{"Quillomatics.desktop"});
}

TEST(ZebAutostart, MakesTheAutostartFolderAndIsSilentWithoutOne) {
    utiltest::ScopedEnv config("XDG_CONFIG_HOME", qztest::MakeTempDir("config"));
    const fs::path autostart = fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart";
    ZebInstallStartupShortcut();  // the neutral folder host knows no Startup folder
    EXPECT_FALSE(fs::exists(autostart));
    ZebStandardFolders folders;
    ZebSetFolderHost(&folders);
    // The same call now creates the missing folder as well as the entry.
    ZebInstallStartupShortcut();
    ZebSetFolderHost(nullptr);
    EXPECT_TRUE(fs::exists(autostart / "Quillomatics.desktop"));
}

}  // namespace
