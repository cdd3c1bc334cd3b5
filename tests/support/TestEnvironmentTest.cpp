// The private home of a test process and of the children it starts again as itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace {

TEST(TestEnvironmentTest, ADeathTestChildWorksInItsParentsHomeAndLeavesNoFolderBehind) {
    // The child starts the binary afresh: a private home of its own would be made below TMPDIR.
    const std::string tmpdir = qztest::MakeTempDir("tmpdir");
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    const std::string parentHome = std::getenv("HOME");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::ofstream(std::string(std::getenv("HOME")) + "/written-by-the-child") << "x";
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    if (previous != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_TRUE(std::filesystem::exists(parentHome + "/written-by-the-child"));
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir));
}

}  // namespace
