// Balloon texts where no tray shows them: desktop notifications, here to a fake service on a
// private session bus; and a manager without any tray.
#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <memory>
#include <string>

#include "FakeNotificationService.h"
#include "TrayTestSupport.h"
#include "shell/ZebDesktopNotifications.h"
#include "shell/ZebSystemTrayWindow.h"

namespace {

using tray_test::FakeNotificationService;
using tray_test::PrivateBus;

// Each row sends one balloon through the tray, over the bus and into the fake service, then
// compares what arrived. A new daemon per row means the capabilities and the received list start
// afresh.
TEST(TrayBalloonTest, ABalloonBecomesADesktopNotificationOnTheBusCutAndShownAsGiven) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    // In the last row the special character takes two UTF-16 units, so 254 + 2 = 256 would pass
    // the limit of 255. Cutting at 255 would leave half of it, hence the expected 254 characters.
    struct Row {
        const char* what;
        QStringList capabilities;
        std::string text;
        QString body;
    } rows[] = {
        {"plain bodies", {"body"}, "a < b & c", "a < b & c"},
        {"a service that reads markup gets it escaped",
         {"body", "body-markup"},
         "<b>x</b>",
         "&lt;b&gt;x&lt;/b&gt;"},
        {"cut to 255 characters", {"body"}, std::string(300, 'x'), QString(255, QLatin1Char('x'))},
        {"a character of two units at the cut goes whole",
         {"body"},
         std::string(254, 'x') + "\xF0\x9F\x95\x90 and more",
         QString(254, QLatin1Char('x'))},
    };
    for (const Row& row : rows) {
        // Destruction runs in reverse order, so the tray and the service are gone before the bus
        // stops its daemon.
        PrivateBus bus;
        // The skip leaves the whole test, not just this row.
        if (bus.Address().isEmpty()) GTEST_SKIP() << "no dbus-daemon to run a private session bus";
        FakeNotificationService service;
        ASSERT_TRUE(service.Start(bus, row.capabilities)) << row.what;
        tray_test::FakeTrayHost host;
        ZebSystemTrayWindow tray(
            host, std::make_unique<ZebDesktopNotifications>(bus.Connect(QStringLiteral("engine"))));
        tray.AddTrayIcon();
        tray.ShowBalloon(QZString(row.text.c_str()));
        // Returns as soon as one notification is in; the size check below catches a timeout.
        const std::vector<tray_test::Notification> received = service.WaitFor(1);
        ASSERT_EQ(received.size(), 1u) << row.what;
        EXPECT_EQ(received[0].application, QStringLiteral("Quillomatics")) << row.what;
        EXPECT_EQ(received[0].summary, QStringLiteral("Quillomatics")) << row.what;
        EXPECT_EQ(received[0].body.toStdString(), row.body.toStdString()) << row.what;
        EXPECT_EQ(received[0].timeout, ZebSystemTrayWindow::kBalloonTimeoutMs) << row.what;
    }
}

// Each call is made twice, so a message printed per call would be counted twice.
TEST(TrayBalloonTest, WithoutAnyTrayTheManagerRunsAndSaysSoOnce) {
    tray_test::FakeTrayHost host;
    ::testing::internal::CaptureStderr();
    {
        // No connection named "none" was ever opened, so this object is a disconnected one and
        // desktop notifications are out of reach too.
        ZebSystemTrayWindow tray(
            host, std::make_unique<ZebDesktopNotifications>(QDBusConnection(QStringLiteral("none"))));
        tray.AddTrayIcon();
        tray.AddTrayIcon();
        tray.ShowBalloon(QZString("one"));
        tray.ShowBalloon(QZString("two"));
        tray.RemoveTrayIcon();
        // The menu's commands still work.
        tray_test::AnsweringMessageBox boxes(1);
        // No widget is loaded, so Quit goes straight to the host without a question.
        for (const ZebTrayMenuItem& item : tray.BuildMenu())
            if (item.command == ZebTrayCommand::kQuit) item.activate();
    }
    // Read after the inner block, so anything the tray prints while being destroyed is counted as
    // well.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = printed.find("no notification area"); at != std::string::npos;
         at = printed.find("no notification area", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << printed;
    // The first and last positions are also equal when the text is missing, since both are npos;
    // the next check rules that out.
    EXPECT_EQ(printed.find("no session bus"), printed.rfind("no session bus")) << "said once: " << printed;
    EXPECT_NE(printed.find("no session bus"), std::string::npos) << printed;
    EXPECT_EQ(host.calls, std::vector<std::string>{"quit"});
}

}  // namespace
