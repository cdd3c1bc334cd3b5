/*
 * Turns the record files that the fake programs write into lists a test can compare, and polls
 * with the event loop running until such a record or a bus name appears.
 */
#include "tests/script/utilities/desktop/DesktopTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QThread>
#include <fstream>

#include "tests/support/TestEnvironment.h"

namespace desktoptest {

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::vector<std::string>> OpenCalls() {
    // The list starts with one open call, and an empty line closes it and opens the next: "a",
    // "b", "" gives {a, b} and an empty one.
    std::vector<std::vector<std::string>> calls(1);
    for (const std::string& line : Lines(OpenLog())) {
        if (line.empty()) {
            calls.emplace_back();
        } else {
            calls.back().push_back(line);
        }
    }
    // Drops the call still open at the end; a missing or empty log thus gives no calls.
    calls.pop_back();
    return calls;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

FakeService::FakeService(const std::string& kind)
    : m_record(qztest::MakeTempDir("service") + "/calls"),
      m_process({QZ_FAKE_DESKTOP_SERVICE, kind, m_record}) {
    const QString name = kind == "engine" ? QStringLiteral("com.tessivar.Quillomatics")
                                          : QStringLiteral("org.freedesktop.FileManager1");
    // The fake registers its object before its name, so once the name is on the bus a call finds
    // the object.
    m_serving =
        WaitFor([&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value(); });
}

std::vector<std::string> FakeService::Calls() const { return Lines(m_record); }

}  // namespace desktoptest
