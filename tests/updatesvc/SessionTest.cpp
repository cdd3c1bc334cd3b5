// Sessions: the test table and what a session adds to a program's environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "tests/updatesvc/support/TestFiles.h"
#include "updatesvc/launch/ProgramEnvironment.h"
#include "updatesvc/launch/TableSessionDirectory.h"

namespace updsvc {
namespace {

// Tests how sessions are read from a table file and which variables one session adds to a
// program's environment. The first test loads good and malformed tables from a temporary folder
// and looks sessions up by id; the second passes hand-made SessionInfo values to
// AddSessionEnvironment and searches the resulting list. The two share no state.
TEST(SessionTest, TableReadsSessionsAndRefusesMalformedLines) {
    const std::string dir = qztest::MakeTempDir("sessions");
    test::WriteFile(dir + "/ok", "# id uid state type display\n\n5 1000 active x11 :5\n7 0 closing - -\n");
    std::string error;
    auto table = TableSessionDirectory::Load(dir + "/ok", error);
    ASSERT_TRUE(table) << error;
    auto five = table->Lookup(5);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->uid, 1000U);
    EXPECT_EQ(five->state, "active");
    EXPECT_EQ(five->type, "x11");
    EXPECT_EQ(five->display, ":5");
    auto seven = table->Lookup(7);
    ASSERT_TRUE(seven);
    // A "-" in the table stands for an empty value.
    EXPECT_EQ(seven->type, "");
    EXPECT_EQ(seven->display, "");
    EXPECT_FALSE(table->Lookup(6));

    for (const char* bad : {"5 1000 active x11\n", "5 x active x11 :0\n", "-5 0 active x11 :0\n",
                            "5 0 active x11 :0 extra\n"}) {
        // The bad line comes second, after a valid one. One such line refuses the whole table, and
        // ":2:" in the error shows that the right line is named.
        test::WriteFile(dir + "/bad", std::string("1 0 active x11 :1\n") + bad);
        EXPECT_FALSE(TableSessionDirectory::Load(dir + "/bad", error)) << bad;
        EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    }
    EXPECT_FALSE(TableSessionDirectory::Load(dir + "/missing", error));
}

TEST(SessionTest, SessionEnvironmentTakesOnlyWellFormedDisplayValues) {
    auto has = [](const std::vector<std::string>& env, const std::string& entry) {
        return std::find(env.begin(), env.end(), entry) != env.end();
    };
    // The prefix includes the "=", so a longer name that starts the same way does not count as a
    // match.
    auto hasName = [](const std::vector<std::string>& env, const std::string& name) {
        return std::any_of(env.begin(), env.end(),
                           [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    };
    const struct {
        std::string display;
        bool kept;
    } displays[] = {{":0", true},     {":12.1", true}, {"", false},    {"host:0", false},
                    {":0;id", false}, {":", false},    {":0.", false}, {"::0", false}};
    // Kept are a colon and digits, optionally followed by a dot and more digits. A malformed
    // display drops that one variable: the call still succeeds and sets the other two.
    for (const auto& d : displays) {
        std::vector<std::string> env;
        SessionInfo session{1000, "active", "x11", d.display, ""};
        ASSERT_TRUE(AddSessionEnvironment(env, 4, session));
        EXPECT_TRUE(has(env, "XDG_SESSION_ID=4"));
        EXPECT_TRUE(has(env, "XDG_SESSION_TYPE=x11"));
        EXPECT_EQ(hasName(env, "DISPLAY"), d.kept) << d.display;
    }

    std::vector<std::string> env;
    SessionInfo wayland{1000, "online", "wayland", "", "/run/user/1000/wayland-0"};
    ASSERT_TRUE(AddSessionEnvironment(env, 9, wayland));
    EXPECT_TRUE(has(env, "WAYLAND_DISPLAY=/run/user/1000/wayland-0"));
    // The socket path lies in a runtime folder, but no variable is derived from that.
    EXPECT_FALSE(hasName(env, "XDG_RUNTIME_DIR"));
    EXPECT_FALSE(hasName(env, "DBUS_SESSION_BUS_ADDRESS"));

    std::vector<std::string> closing;
    // A closing session is refused and leaves the list as it was, so the caller has nothing to
    // undo.
    EXPECT_FALSE(AddSessionEnvironment(closing, 9, SessionInfo{1000, "closing", "x11", ":0", ""}));
    EXPECT_TRUE(closing.empty());
}

}  // namespace
}  // namespace updsvc
