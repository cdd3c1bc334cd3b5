// The main of every test binary that needs no Qt: a private home, then GoogleTest.
#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

extern const char* const kQzTestEnvironment;  // generated per test binary

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qztest::ApplyEnvironment(kQzTestEnvironment);
    qztest::SetUpPrivateHome();
    int rc = RUN_ALL_TESTS();
    qztest::TearDownPrivateHome();
    return rc;
}
