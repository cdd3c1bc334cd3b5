// The command line and the path a second start hands over.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/CApplication.h"
#include "shell/ZebCommandLine.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Switch = ZebCommandLine::ServerSwitch;

// One command line with the four results expected from it. The arguments leave out the program's
// own name, so index 0 is the place where "--child" is looked for.
struct Row {
    std::vector<std::string> arguments;
    bool child;
    std::string childPath;
    Switch serverSwitch;
    std::string widgetPath;
};

TEST(CommandLineTest, RolesSwitchesAndPaths) {
    // The two roles treat extra arguments differently. A child joins everything after "--child"
    // with single blanks, while a line without that role takes the first argument that isn't a
    // switch: "-v", "a.zeb", "b.zeb" gives "a.zeb", with "-v" skipped and "b.zeb" dropped.
    const Row rows[] = {
        {{}, false, "", Switch::None, ""},
        {{"--child", "/w/Clock.widget"}, true, "/w/Clock.widget", Switch::None, ""},
        // A path a shell split at its blanks comes back whole.
        {{"--child", "/w/My", "Clock.widget"}, true, "/w/My Clock.widget", Switch::None, ""},
        {{"--child"}, true, "", Switch::None, ""},
        // Only the first argument chooses the child role; a path that holds the word stays a path.
        {{"/w/--child/Clock.widget"}, false, "", Switch::None, "/w/--child/Clock.widget"},
        {{"Clock.widget", "--child", "x"}, false, "", Switch::None, "Clock.widget"},
        {{"/Register"}, false, "", Switch::Register, ""},
        {{"-regserver"}, false, "", Switch::Register, ""},
        {{"/UNREGISTER"}, false, "", Switch::Unregister, ""},
        {{"-Unregserver", "a.zeb"}, false, "", Switch::Unregister, "a.zeb"},
        // Anything else that begins with "/" is a path.
        {{"/Registered.widget"}, false, "", Switch::None, "/Registered.widget"},
        {{"-v", "a.zeb", "b.zeb"}, false, "", Switch::None, "a.zeb"},
    };
    for (const Row& row : rows) {
        const ZebCommandLine line = ZebParseCommandLine(row.arguments);
        std::string shown;
        // Brackets show where each argument ends, so a failing row prints
        // [--child][/w/My][Clock.widget] and can't be mistaken for one argument with blanks in it.
        for (const std::string& a : row.arguments) shown += "[" + a + "]";
        EXPECT_EQ(line.child, row.child) << shown;
        EXPECT_EQ(line.childPath, row.childPath) << shown;
        EXPECT_EQ(line.serverSwitch, row.serverSwitch) << shown;
        EXPECT_EQ(line.widgetPath, row.widgetPath) << shown;
    }
}

TEST(CommandLineTest, HandedOverPathIsAbsoluteWhenItNamesSomethingHere) {
    const std::string folder = qztest::MakeTempDir("cwd");
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the lookups below need it to exist.
    std::ofstream(folder + "/Here.zeb") << "<widget/>";
    EXPECT_EQ(ZebAbsoluteWidgetPath("Here.zeb", folder), folder + "/Here.zeb");
    // A folder that already ends in a slash must not yield a doubled one.
    EXPECT_EQ(ZebAbsoluteWidgetPath("Here.zeb", folder + "/"), folder + "/Here.zeb");
    // A bare name that names nothing here is left for the widgets-folder lookup.
    EXPECT_EQ(ZebAbsoluteWidgetPath("Elsewhere", folder), "Elsewhere");
    EXPECT_EQ(ZebAbsoluteWidgetPath("/abs/Clock.widget", folder), "/abs/Clock.widget");
    // An empty path has to stay empty. Joined to the folder it would name the folder itself, which
    // does exist.
    EXPECT_EQ(ZebAbsoluteWidgetPath("", folder), "");
}

TEST(CommandLineTest, OpenErrorTextJoinsReasonContextAndDetail) {
    const char* defaultReason = "It either isn't a Widget or you don't have access to that file.";
    struct ErrorRow {
        const char* reason;
        const char* context;
        const char* detail;
        // A std::string and not a char pointer, because some rows build their tail by
        // concatenation and the row has to own the result.
        std::string tail;
    };
    const ErrorRow rows[] = {
        {"", "", "", defaultReason},
        {"Gone.", "", "", "Gone."},
        {"", "OpenWidget", "", std::string(defaultReason) + " (OpenWidget)"},
        {"", "", "bad zip", std::string(defaultReason) + " (bad zip)"},
        {"Gone.", "LoadWidgetArray", "not found", "Gone. (LoadWidgetArray: not found)"},
    };
    for (const ErrorRow& row : rows) {
        const QZString text = CApplication::OpenErrorText(QZString("/w/X.zeb"), QZString(row.reason),
                                                          QZString(row.context), QZString(row.detail));
        // The first line and the blank line after it are the same for every row, so only the tail
        // varies. The colon appears only when context and detail are both given: "LoadWidgetArray"
        // and "not found" give " (LoadWidgetArray: not found)", while either one alone stands in
        // the brackets by itself.
        EXPECT_EQ(text.ToStdString(), "Could not open Widget /w/X.zeb.\n\n" + row.tail);
    }
}

}  // namespace
