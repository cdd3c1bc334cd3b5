/*
 * Sets up a throwaway engine installation and drives the engine's executable as a separate
 * process. A run starts in its constructor and ends by itself, by SIGTERM or by a kill, and its
 * output gathers in one growing string. All waiting goes through one polling loop that keeps
 * serving this process's events, because the state of a run is only as fresh as the events
 * handled.
 */
#include "tests/shell/EngineProcess.h"

#include <signal.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <filesystem>

#include "core/ZebRegistry.h"
#include "tests/support/TestEnvironment.h"

namespace shell_test {

EngineInstall::EngineInstall() : m_root(qztest::MakeTempDir("engine")) {
    namespace fs = std::filesystem;
    m_executable = m_root + "/Quillomatics";
    m_resources = m_root + "/Resources";
    // A link, not a symbolic one: the engine finds its Resources folder beside its own file.
    std::error_code error;
    // A hard link can't cross file systems. The error_code form reports that without throwing, and
    // the copy then takes over; a failure of the copy does throw.
    fs::create_hard_link(QZ_ENGINE_EXECUTABLE, m_executable, error);
    if (error) fs::copy_file(QZ_ENGINE_EXECUTABLE, m_executable);
    // Must come before the copies: copy_file doesn't create missing parent folders.
    fs::create_directories(m_resources + "/en");
    fs::copy_file(std::string(QZ_SOURCE_DIR) + "/resources/Resources/en/Localizable.strings",
                  m_resources + "/en/Localizable.strings");
    fs::copy(std::string(QZ_TEST_DATA_DIR) + "/fixtures", m_resources, fs::copy_options::recursive);
}

EngineRun::EngineRun(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::string& workingFolder) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The environment is copied at this moment, so the test's private folders must be set before a
    // run is constructed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLOMATICS_MODAL"), QStringLiteral("auto"));
    environment.insert(QStringLiteral("QUILLOMATICS_LOG_STDERR"), QStringLiteral("1"));
    m_process.setProcessEnvironment(environment);
    if (!workingFolder.empty()) m_process.setWorkingDirectory(QString::fromStdString(workingFolder));
    m_process.start(QString::fromStdString(executable), list);
    m_process.waitForStarted(10000);
}

EngineRun::~EngineRun() {
    if (IsRunning()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int EngineRun::Wait(std::chrono::milliseconds timeout) {
    // A result of -1 stands for a time-out as well as for an end by a signal, so it never passes
    // for an exit code.
    if (!WaitFor([this] { return !IsRunning(); }, timeout)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

int EngineRun::EndSession() {
    // The check matters: once the process has ended its id is 0, and kill with 0 would signal the
    // test's own process group.
    if (IsRunning()) ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    return Wait();
}

std::string EngineRun::Output() {
    // readAll empties the buffer, so the text is added to what came before and each call returns
    // the output from the start.
    m_output += m_process.readAll().toStdString();
    return m_output;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // time-out of zero.
    while (!condition()) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

std::string StoredText(const char* path) {
    QZString text;
    // The default tells a value that isn't stored from one stored as an empty text.
    ZebRegReadString(QZString(path), text, QZString("<none>"));
    return text.ToStdString();
}

}  // namespace shell_test
