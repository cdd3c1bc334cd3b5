// The main of the X11 tests: a private home, a private Xvfb, a QApplication on it through xcb, then
// GoogleTest. Without Xvfb the application runs offscreen and every test skips, saying why.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>
#include <memory>

#include "tests/render/xvfb/XvfbServer.h"
#include "tests/render/xvfb/XvfbTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace xvfbtest {
namespace {
std::string g_skipReason;
}
const std::string& SkipReason() { return g_skipReason; }
}  // namespace xvfbtest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qztest::SetUpPrivateHome();
    int rc;
    {
        // Listing the tests (CTest does so to find them) needs no server.
        std::unique_ptr<xvfbtest::XvfbServer> server;
        if (!GTEST_FLAG_GET(list_tests)) server = std::make_unique<xvfbtest::XvfbServer>();
        if (server != nullptr && server->IsRunning()) {
            ::setenv("DISPLAY", server->Display().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        } else {
            xvfbtest::g_skipReason = server != nullptr ? server->Error() : "listing only";
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        rc = RUN_ALL_TESTS();
    }
    qztest::TearDownPrivateHome();
    return rc;
}
