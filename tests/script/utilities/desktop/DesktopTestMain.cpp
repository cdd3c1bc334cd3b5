// The main of the desktop tests: a private home, a private D-Bus session (a dbus-daemon of its own
// that starts no services), a private Xvfb, a fake xdg-open first on PATH that records its
// arguments, then a QApplication on the Xvfb and GoogleTest. Without dbus-daemon or Xvfb every test
// skips, saying why.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/render/xvfb/XvfbServer.h"
#include "tests/script/utilities/desktop/DesktopTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace desktoptest {
namespace {
std::string g_skipReason;
std::string g_openLog;
}  // namespace
const std::string& SkipReason() { return g_skipReason; }
const std::string& OpenLog() { return g_openLog; }
}  // namespace desktoptest

namespace {

constexpr const char* kOpenLogVariable = "QZ_DESKTOP_TEST_OPEN_LOG";

bool CanConnect(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// Starts the bus; its address, or "" with the reason.
std::string StartBus(const std::string& folder, xvfbtest::ChildProcess& bus, std::string& error) {
    const std::string daemon = xvfbtest::FindProgram("dbus-daemon");
    if (daemon.empty()) {
        error = "dbus-daemon is not installed";
        return std::string();
    }
    // In the test's folder unless that path is too long for a Unix socket (107 bytes).
    const std::string socketPath =
        folder.size() < 90 ? folder + "/bus" : "/tmp/qzdesk-" + std::to_string(::getpid());
    const std::string config = folder + "/bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
        << socketPath
        << "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n  </policy>\n"
           "</busconfig>\n";
    bus = xvfbtest::ChildProcess({daemon, "--config-file=" + config, "--nofork", "--nopidfile"});
    for (int i = 0; i < 500 && bus.IsRunning(); ++i) {
        if (CanConnect(socketPath)) return "unix:path=" + socketPath;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error = "dbus-daemon did not listen";
    return std::string();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qztest::SetUpPrivateHome();
    int rc;
    {
        std::unique_ptr<xvfbtest::XvfbServer> server;
        xvfbtest::ChildProcess bus;
        if (GTEST_FLAG_GET(list_tests)) {
            desktoptest::g_skipReason = "listing only";
        } else if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
            // The child of a death test works on its parent's desktop, which its environment names.
            if (const char* log = std::getenv(kOpenLogVariable)) desktoptest::g_openLog = log;
        } else {
            const std::string folder = qztest::MakeTempDir("desktop");
            std::string error;
            const std::string address = StartBus(folder, bus, error);
            if (!address.empty()) {
                ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
                server = std::make_unique<xvfbtest::XvfbServer>();
                if (server->IsRunning()) {
                    ::setenv("DISPLAY", server->Display().c_str(), 1);
                    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
                } else {
                    error = server->Error();
                }
            }
            if (!error.empty()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            desktoptest::g_skipReason = error;
            // The fake xdg-open, first on PATH.
            const std::string bin = folder + "/bin";
            ::mkdir(bin.c_str(), 0700);
            desktoptest::g_openLog = folder + "/xdg-open.log";
            ::setenv(kOpenLogVariable, desktoptest::g_openLog.c_str(), 1);
            std::ofstream(bin + "/xdg-open")
                << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << desktoptest::g_openLog
                << "'\nprintf '\\n' >> '" << desktoptest::g_openLog << "'\n";
            ::chmod((bin + "/xdg-open").c_str(), 0700);
            const char* path = std::getenv("PATH");
            ::setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
        }
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        rc = RUN_ALL_TESTS();
        const bool ownBus = bus.IsRunning();
        bus.Stop();
        if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); ownBus && address != nullptr) {
            const std::string path = std::string(address).substr(std::string("unix:path=").size());
            if (path.rfind("/tmp/qzdesk-", 0) == 0) ::unlink(path.c_str());
        }
    }
    qztest::TearDownPrivateHome();
    return rc;
}
