#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "ServiceTestSupport.h"
#include "script/services/ZebBgCommands.h"
#include "script/services/ZebUIThread.h"

using service_test::ServeUntil;

namespace {

// The ids announced so far, with the record each one found in the table.
std::vector<int> g_announced;
std::map<int, ZebBgCommandInfo> g_records;
bool g_offThread = false;

void Record(int id) {
    if (!ZebIsUIThread()) g_offThread = true;
    g_announced.push_back(id);
    g_records[id] = ZebTakeBgCommandInfo(id);
}

}  // namespace

// Ids count from 1 in order of starting; commands run side by side (the slow first one ends last);
// each completion arrives once on the user-interface thread with its own target, command and whole
// output, and its record leaves the table.
TEST(ZebBgCommandsTest, CommandsRunSideBySideAndEachCompletesOnceOnTheUIThread) {
    ZebSetBgCommandDoneHandler(&Record);
    ASSERT_TRUE(ZebRunCommandInBg(QZString("sleep 0.5; echo slow"), QZString("first")));
    ASSERT_TRUE(ZebRunCommandInBg(QZString("printf 'fast\\r\\n\\n'"), QZString("second")));
    ASSERT_TRUE(ServeUntil([] { return g_announced.size() == 2; }));
    EXPECT_EQ(g_announced, (std::vector<int>{2, 1}));
    EXPECT_FALSE(g_offThread);
    EXPECT_EQ(g_records[1].target.ToStdString(), "first");
    EXPECT_EQ(g_records[1].command.ToStdString(), "sleep 0.5; echo slow");
    EXPECT_EQ(g_records[1].output.ToStdString(), "slow\n");
    EXPECT_EQ(g_records[2].output.ToStdString(), "fast\n\n");
    EXPECT_TRUE(ZebTakeBgCommandInfo(1).target.IsEmpty()) << "taken once";
    ZebSetBgCommandDoneHandler(nullptr);
}
