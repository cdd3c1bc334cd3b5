/*
 * Checks that menu actions get their labels from a Localizable.strings file, one by command id or
 * a whole menu by its items' present texts. The test writes the file to a temporary folder, and
 * Resources makes that the program's resources folder. A child process then builds a menu,
 * relabels it and gathers mismatches as text, since its exit status is what the parent checks.
 */
#include "render/ZebQtLocalizableMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "core/ZebFolders.h"
#include "core/ZebUILocale.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Installs itself as the folder host for its own lifetime, so it must exist before the first text
// lookup.
class Resources final : public ZebFolderHost {
public:
    explicit Resources(std::string folder) : m_folder(std::move(folder)) { ZebSetFolderHost(this); }
    ~Resources() override { ZebSetFolderHost(nullptr); }
    QZString GetFolderPath(int) override { return QZString(); }
    QZString GetResourcesFolder() override { return QZString(m_folder.c_str()); }

private:
    // The folder above the language folders; the strings file lies in "en" below it.
    std::string m_folder;
};

// Returns an empty string on a match and one line of text otherwise, so results can be appended
// and an empty total means success.
std::string Expect(const char* what, const QString& got, const QString& wanted) {
    return got == wanted ? std::string()
                         : std::string(what) + ": got '" + got.toStdString() + "', wanted '" +
                               wanted.toStdString() + "'\n";
}

// The texts are loaded once per process, on the first lookup anywhere in it (other tests of this
// binary look texts up too), so the lookups run in a child process of their own, which reports
// what went wrong on its error output.
TEST(ZebQtLocalizableMenu, RelabelsActionsByPositionAndByCommandId) {
    const std::filesystem::path root = qztest::MakeTempDir("res");
    std::filesystem::create_directories(root / "en");
    // The keys are the labels the menu starts with. "Close It" is only a value, so a second pass
    // finds nothing for it.
    std::ofstream(root / "en" / "Localizable.strings")
        << "\"Close Widget\" = \"Close It\"; \"Recent Widgets\" = \"Recent\"; \"Clear Menu\" = \"Clear\";\n"
           "\"Widget Preferences...\" = \"Settings...\";";
    // This style starts the test program anew for the child instead of only forking, so texts
    // loaded by earlier tests are not carried over. The lines above run again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Resources resources(root.string());
            QMenu menu;
            menu.addAction(QStringLiteral("Widget Preferences..."))->setData(33002);
            menu.addSeparator();
            QMenu* recent = menu.addMenu(QStringLiteral("Recent Widgets"));
            recent->addAction(QStringLiteral("Clear Menu"));
            QAction* close = menu.addAction(QStringLiteral("Close Widget"));
            close->setData(33000);

            std::string failures;
            ZebLocalizeMenuItem(menu, 33000, false);
            failures += Expect("by id", close->text(), QStringLiteral("Close It"));
            failures += Expect("others untouched", menu.actions()[0]->text(),
                               QStringLiteral("Widget Preferences..."));

            ZebLocalizeMenu(menu);
            failures += Expect("by position", menu.actions()[0]->text(), QStringLiteral("Settings..."));
            if (!menu.actions()[1]->isSeparator()) failures += "the separator went\n";
            failures += Expect("sub-menu title", recent->title(), QStringLiteral("Recent"));
            // Sub-menus keep their items; "Close It" is no key and stays.
            failures += Expect("sub-menu item", recent->actions()[0]->text(), QStringLiteral("Clear Menu"));
            failures += Expect("no key", close->text(), QStringLiteral("Close It"));
            std::cerr << failures;
            std::exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
