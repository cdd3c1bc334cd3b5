// The settings carried over from another installation ("SavedPrefs").
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/ZebRegistry.h"
#include "platform/registry/RegistryStore.h"
#include "shell/ZebSavedPrefs.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

std::vector<std::uint8_t> Utf16(const std::string& ascii) {
    std::vector<std::uint8_t> bytes;
    for (char c : ascii) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// A hive whose root stands for "Software\Tessivar".
void WriteHive(const std::string& path, const std::string& lastVersion) {
    RegistryStore hive(path);
    hive.SetValue("Quillomatics", "lastVersion", kRegSz, Utf16(lastVersion));
    hive.SetValue("Quillomatics\\Widgets\\Clock", "face", kRegSz, Utf16("analogue"));
}

std::string Read(const char* path) {
    QZString text;
    ZebRegReadString(QZString(path), text, QZString("<none>"));
    return text.ToStdString();
}

class SavedPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings store is the process's: what an earlier test restored (a stored version
        // above all, which makes a restore refuse at once) goes first.
        RegistryStore::CurrentUser().DeleteTree(kZebSavedPrefsRoot);
        path = ZebSavedPrefsPath().ToStdString();
        ::mkdir((folders.root + "/data/Tessivar").c_str(), 0755);
        ::mkdir((folders.root + "/data/Tessivar/Quillomatics").c_str(), 0755);
    }
    shell_test::TestFolders folders;
    std::string path;
};

TEST_F(SavedPrefsTest, RestoredOverTheCompanyKeyOnlyBeforeAVersionIsStoredThenDeleted) {
    WriteHive(path, "2.1");
    ZebRegWriteString(QZString("Widgets\\Old\\x"), QZString("gone"));
    ASSERT_TRUE(ZebRestoreSavedPrefs());
    EXPECT_EQ(Read("lastVersion"), "2.1");
    EXPECT_EQ(Read("Widgets\\Clock\\face"), "analogue");
    EXPECT_EQ(Read("Widgets\\Old\\x"), "<none>");  // everything below the key was replaced
    EXPECT_NE(::access(path.c_str(), F_OK), 0);

    // With a version stored, a new file is left alone.
    WriteHive(path, "1.0");
    EXPECT_FALSE(ZebRestoreSavedPrefs());
    EXPECT_EQ(Read("lastVersion"), "2.1");
    EXPECT_EQ(::access(path.c_str(), F_OK), 0);
}

TEST_F(SavedPrefsTest, AFileThatIsNoDatabaseChangesNothingAndStays) {
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs("not a database", file);
    std::fclose(file);
    ZebRegWriteString(QZString("Widgets\\Mine\\x"), QZString("kept"));
    EXPECT_FALSE(ZebRestoreSavedPrefs());
    EXPECT_EQ(Read("lastVersion"), "<none>");
    EXPECT_EQ(Read("Widgets\\Mine\\x"), "kept");
    EXPECT_EQ(::access(path.c_str(), F_OK), 0);
}

}  // namespace
