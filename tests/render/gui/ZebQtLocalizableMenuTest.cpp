#include "render/ZebQtLocalizableMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <fstream>

#include "core/ZebFolders.h"
#include "core/ZebUILocale.h"
#include "tests/support/TestEnvironment.h"

namespace {

class Resources final : public ZebFolderHost {
public:
    explicit Resources(std::string folder) : m_folder(std::move(folder)) { ZebSetFolderHost(this); }
    ~Resources() override { ZebSetFolderHost(nullptr); }
    QZString GetFolderPath(int) override { return QZString(); }
    QZString GetResourcesFolder() override { return QZString(m_folder.c_str()); }

private:
    std::string m_folder;
};

// The texts are loaded once per process, so this binary's only lookups are here.
TEST(ZebQtLocalizableMenu, RelabelsActionsByPositionAndByCommandId) {
    const std::filesystem::path root = qztest::MakeTempDir("res");
    std::filesystem::create_directories(root / "en");
    std::ofstream(root / "en" / "Localizable.strings")
        << "\"Close Widget\" = \"Close It\"; \"Recent Widgets\" = \"Recent\"; \"Clear Menu\" = \"Clear\";\n"
           "\"Widget Preferences...\" = \"Settings...\";";
    Resources resources(root.string());

    QMenu menu;
    menu.addAction(QStringLiteral("Widget Preferences..."))->setData(33002);
    menu.addSeparator();
    QMenu* recent = menu.addMenu(QStringLiteral("Recent Widgets"));
    recent->addAction(QStringLiteral("Clear Menu"));
    QAction* close = menu.addAction(QStringLiteral("Close Widget"));
    close->setData(33000);

    ZebLocalizeMenuItem(menu, 33000, false);
    EXPECT_EQ(close->text(), QStringLiteral("Close It"));
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Widget Preferences..."));

    ZebLocalizeMenu(menu);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Settings..."));
    EXPECT_TRUE(menu.actions()[1]->isSeparator());
    EXPECT_EQ(recent->title(), QStringLiteral("Recent"));
    EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("Clear Menu"));  // sub-menus keep their items
    EXPECT_EQ(close->text(), QStringLiteral("Close It"));                   // "Close It" is no key: unchanged
}

}  // namespace
