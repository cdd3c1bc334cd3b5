/*
 * Blesses and unblesses a "My Widgets" folder under a temporary documents folder and compares the
 * ".directory" file there byte for byte. The folder host defined here feeds ZebBlessWidgetsFolder
 * its two paths, so a host object has to be alive before each call. One test begins without the
 * widgets folder, the other with a settings file that already holds foreign entries.
 */
#include "script/utilities/ZebBlessWidgetsFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/ZebFolders.h"
#include "tests/script/utilities/UtilityTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

class Folders final : public ZebFolderHost {
public:
    Folders(std::string documents, std::string resources)
        : m_documents(std::move(documents)), m_resources(std::move(resources)) {
        // The host is one shared registration; the destructor clears it again, so that no pointer
        // to this object outlives the test.
        ZebSetFolderHost(this);
    }
    ~Folders() override { ZebSetFolderHost(nullptr); }
    QZString GetFolderPath(int kind) override {
        return kind == kZebFolderDocuments ? QZString(m_documents.c_str()) : QZString();
    }
    QZString GetResourcesFolder() override { return QZString(m_resources.c_str()); }

private:
    std::string m_documents;
    std::string m_resources;
};

TEST(ZebBlessWidgetsFolder, WritesAndClearsTheFoldersDesktopEntry) {
    const fs::path documents = qztest::MakeTempDir("docs");
    Folders folders(documents.string(), "/opt/q/Resources");
    const fs::path settings = documents / "My Widgets" / ".directory";

    ZebBlessWidgetsFolder(true);  // no widgets folder yet: nothing happens
    EXPECT_FALSE(fs::exists(settings.parent_path()));

    fs::create_directory(documents / "My Widgets");
    ZebBlessWidgetsFolder(true);
    const std::string blessed =
        "[Desktop Entry]\nIcon=/opt/q/Resources/WidgetsFolder.png\n"
        "Comment=Widget Central! Contains your Quillomatics Widgets.\n";
    EXPECT_EQ(utiltest::ReadFile(settings), blessed);
    // A repeat must leave the same bytes, so the Icon and Comment lines are replaced rather than
    // added a second time.
    ZebBlessWidgetsFolder(true);
    EXPECT_EQ(utiltest::ReadFile(settings), blessed);

    ZebBlessWidgetsFolder(false);
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_EQ(utiltest::Listing(documents / "My Widgets"), std::vector<std::string>{});
}

TEST(ZebBlessWidgetsFolder, KeepsWhatElseTheFileHolds) {
    const fs::path documents = qztest::MakeTempDir("docs");
    Folders folders(documents.string(), "/r");
    const fs::path settings = documents / "My Widgets" / ".directory";
    utiltest::WriteFile(settings, "[Dolphin]\nViewMode=1\n\n[Desktop Entry]\nIcon=old\nName=Mine\n");
    ZebBlessWidgetsFolder(true);
    // The old Icon line goes and the new pair lands at the section's end, which is why Name=Mine
    // now comes first.
    EXPECT_EQ(utiltest::ReadFile(settings),
              "[Dolphin]\nViewMode=1\n\n[Desktop Entry]\nName=Mine\nIcon=/r/WidgetsFolder.png\n"
              "Comment=Widget Central! Contains your Quillomatics Widgets.\n");
    ZebBlessWidgetsFolder(false);
    EXPECT_EQ(utiltest::ReadFile(settings), "[Dolphin]\nViewMode=1\n\n");
}

}  // namespace
