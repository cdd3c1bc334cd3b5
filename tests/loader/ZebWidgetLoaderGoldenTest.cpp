// Every fixture in fixtures/ loads with the result it names, and logs exactly its golden log
// (fixtures/<name>.log). The element objects the fixtures make are checked in the tests of each
// reader.
#include <gtest/gtest.h>

#include <string>

#include "LoaderTestSupport.h"
#include "core/ZebWidgetLoader.h"

namespace {

using loader_test::LoaderTest;

struct Golden {
    const char* fixture;
    int code;
};

// Each name must end in a four-character extension, and the names must stay distinct after NameOf,
// because the test framework refuses duplicate parameter names.
const Golden kGoldens[] = {
    {"settings.zeb", ZebWidgetLoader::kLoaded},
    {"parse-error.zeb", ZebWidgetLoader::kParseFailed},
    {"not-a-widget.zeb", ZebWidgetLoader::kNotAWidget},
    {"newer-engine.zeb", ZebWidgetLoader::kNeedsNewerEngine},
    {"other-platform.zeb", ZebWidgetLoader::kOtherPlatform},
    {"debug-off.zeb", ZebWidgetLoader::kLoaded},
    {"actions.zeb", ZebWidgetLoader::kLoaded},
    {"hotkeys.zeb", ZebWidgetLoader::kLoaded},
    {"preferences.zeb", ZebWidgetLoader::kLoaded},
    {"about-box.zeb", ZebWidgetLoader::kLoaded},
    {"timers.zeb", ZebWidgetLoader::kLoaded},
    {"grid.zeb", ZebWidgetLoader::kLoaded},
    {"window.zeb", ZebWidgetLoader::kLoaded},
    {"images.zeb", ZebWidgetLoader::kLoaded},
    {"texts.zeb", ZebWidgetLoader::kLoaded},
    {"textareas.zeb", ZebWidgetLoader::kLoaded},
    {"context-menu.zeb", ZebWidgetLoader::kLoaded},
    {"unhandled.zeb", ZebWidgetLoader::kLoaded},
    {"arbitrary.zeb", ZebWidgetLoader::kLoaded},
};

class ZebWidgetLoaderGoldenTest : public LoaderTest, public ::testing::WithParamInterface<Golden> {};

// Loads with the default engine version 2.1. The result code is checked without stopping, so a
// wrong code still shows the log that came with it.
TEST_P(ZebWidgetLoaderGoldenTest, LogsExactlyItsGoldenLog) {
    const Golden& golden = GetParam();
    EXPECT_EQ(Load(golden.fixture), golden.code);
    // Cutting four characters turns "settings.zeb" into "settings" and so into "settings.log". A
    // missing golden log reads as empty, so it matches only a load that logs nothing.
    std::string expected = loader_test::ReadFixture(
        std::string(golden.fixture, std::string(golden.fixture).size() - 4) + ".log");
    EXPECT_EQ(log.Text(), expected) << "the log of " << golden.fixture << " was:\n" << log.Text();
}

// Test names may hold only letters, digits and underscores, so "about-box.zeb" becomes
// "about_box": the copy stops at the first dot and dashes are replaced.
std::string NameOf(const ::testing::TestParamInfo<Golden>& info) {
    std::string name;
    for (const char* p = info.param.fixture; *p != '\0' && *p != '.'; ++p) name += (*p == '-') ? '_' : *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ZebWidgetLoaderGoldenTest, ::testing::ValuesIn(kGoldens), NameOf);

}  // namespace
