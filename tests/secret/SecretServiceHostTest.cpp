// The private Secret Service's own folder: below TMPDIR, and gone with the host.
#include "SecretServiceHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace {

// Leaves TMPDIR as found, whether it was set or not.
TEST(SecretServiceHostTest, LivesBelowTmpdirAndLeavesNothingThere) {
    const std::string missing = SecretServiceHost::MissingPrograms();
    if (!missing.empty()) GTEST_SKIP() << "no private Secret Service: " << missing;
    const std::string tmpdir = qztest::MakeTempDir("tmpdir");
    const char* previous = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the pointer from getenv.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    {
        // The inner scope destroys the host before the folder is checked again. The check inside
        // it shows that TMPDIR was really used, so the later emptiness means something.
        SecretServiceHost host;
        ASSERT_TRUE(host.StartBus()) << host.Error();
        EXPECT_FALSE(std::filesystem::is_empty(tmpdir));
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir));
    if (previous != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

}  // namespace
