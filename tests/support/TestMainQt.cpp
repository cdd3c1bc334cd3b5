// The main of test binaries that need Qt: a private home, a QApplication (offscreen unless the
// environment names another platform, as the Xvfb tests do), then GoogleTest.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

#include "tests/support/TestEnvironment.h"

extern const char* const kQzTestEnvironment;  // generated per test binary

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qztest::ApplyEnvironment(kQzTestEnvironment);
    qztest::SetUpPrivateHome();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int rc;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        rc = RUN_ALL_TESTS();
    }
    qztest::TearDownPrivateHome();
    return rc;
}
