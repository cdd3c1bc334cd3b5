// The sleep watcher against a private message bus standing in for the system bus: logind's
// PrepareForSleep(false) is a resume, (true) is not, and the same signal from anyone but the owner of
// logind's bus name is ignored.
#include "render/ZebSleepWatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

namespace {

class SleepWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (the dbus package)";
        bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted(5000));
        QElapsedTimer waited;
        waited.start();
        while (!bus.canReadLine() && waited.elapsed() < 5000) bus.waitForReadyRead(100);
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << "the bus gave no address";
    }
    void TearDown() override {
        for (const char* name : {"logind", "impostor", "watcher"}) QDBusConnection::disconnectFromBus(name);
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            bus.waitForFinished(5000);
        }
    }
    QDBusConnection Connect(const char* name) { return QDBusConnection::connectToBus(address, name); }
    static void Send(QDBusConnection& from, bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                         "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << sleeping;
        ASSERT_TRUE(from.send(signal));
        // A round trip to the bus: what was sent before is routed before anything sent afterwards.
        from.interface()->isServiceRegistered("org.freedesktop.DBus");
    }
    static void WaitFor(const int& count, int wanted) {
        QElapsedTimer waited;
        waited.start();
        while (count < wanted && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QProcess bus;
    QString address;
};

TEST_F(SleepWatcherTest, OnlyLogindsResumesAreTaken) {
    QDBusConnection logind = Connect("logind");
    QDBusConnection impostor = Connect("impostor");
    ASSERT_TRUE(logind.isConnected());
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    int resumes = 0;
    ZebSleepWatcher watcher(Connect("watcher"), [&] { ++resumes; });
    ASSERT_TRUE(watcher.IsWatching());

    Send(logind, true);  // going to sleep: nothing yet
    Send(impostor, false);
    Send(logind, false);
    WaitFor(resumes, 1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(resumes, 1);
}

TEST(SleepWatcherNoBusTest, WithoutABusNothingIsWatched) {
    int resumes = 0;
    ZebSleepWatcher watcher(QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "absent"),
                            [&] { ++resumes; });
    EXPECT_FALSE(watcher.IsWatching());
    QDBusConnection::disconnectFromBus("absent");
}

}  // namespace
