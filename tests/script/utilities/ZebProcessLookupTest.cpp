/*
 * Builds a small imitation of /proc from symlinks and cmdline files and asks which program names
 * count as running there; a second test searches the real /proc for the test program itself. A
 * process is named by the last part of its exe link, or of its first argument when there is no
 * such link.
 */
#include "script/utilities/ZebProcessLookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/script/utilities/UtilityTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

TEST(ZebProcessLookup, MatchesExecutableNamesWithoutCaseAndWithoutExe) {
    const fs::path proc = qztest::MakeTempDir("proc");
    fs::create_directories(proc / "100");
    fs::create_symlink("/usr/lib/firefox/Firefox-bin", proc / "100" / "exe");
    // A process of another user: no readable executable, its first argument counts.
    utiltest::WriteFile(proc / "200" / "cmdline", std::string("C:\\x/iTunes.exe\0--quiet\0", 25));
    fs::create_directories(proc / "300");
    // Linux adds " (deleted)" to the link when the program file is gone; the suffix is not part of
    // the name.
    fs::create_symlink("/opt/app/tool (deleted)", proc / "300" / "exe");
    utiltest::WriteFile(proc / "self" / "cmdline", std::string("selfonly\0", 9));  // not a process folder
    fs::create_directories(proc / "400");                                          // a kernel thread: neither

    struct Case {
        const char* name;
        bool running;
    };
    // The optional ".exe" works one way: asking for FIREFOX-BIN.EXE finds Firefox-bin, but asking
    // for iTunes does not find iTunes.exe. Names must match whole, and an empty name, or ".exe"
    // with nothing before it, matches no process.
    const Case cases[] = {{"Firefox-bin", true}, {"firefox-bin", true}, {"FIREFOX-BIN.EXE", true},
                          {"firefox", false},    {"iTunes.exe", true},  {"itunes.EXE", true},
                          {"iTunes", false},     {"tool", true},        {"tool (deleted)", false},
                          {"selfonly", false},   {"", false},           {".exe", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZebIsApplicationRunningIn(proc.string(), QZString(c.name)), c.running) << c.name;
    }
    EXPECT_FALSE(ZebIsApplicationRunningIn((proc / "missing").string(), QZString("tool")));
}

TEST(ZebProcessLookup, FindsThisProcess) {
    const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_TRUE(ZebIsApplicationRunning(QZString(self.c_str())));
    EXPECT_TRUE(ZebIsApplicationRunning(QZString((self + ".exe").c_str())));
    EXPECT_FALSE(ZebIsApplicationRunning(QZString("no-such-program-qz")));
}

}  // namespace
