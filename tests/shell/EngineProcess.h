#pragma once
// The real executable in the process tests: an installation of its own below the test's private
// home (the executable hard-linked, with a Resources folder holding the English texts and the
// tests' Welcome.widget and Update.widget), and runs of it whose standard output and errors are
// kept. Every run inherits the test's private HOME and XDG folders, the offscreen platform, the
// automatic answer of boxes and the copy of the log on stderr.
#include <QProcess>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell_test {

class EngineInstall {
public:
    EngineInstall();
    const std::string& Executable() const { return m_executable; }
    const std::string& Resources() const { return m_resources; }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
    std::string m_executable;
    std::string m_resources;
};

class EngineRun {
public:
    EngineRun(const std::string& executable, const std::vector<std::string>& arguments,
              const std::string& workingFolder = std::string());
    ~EngineRun();
    // The exit code once it ended by itself within the time-out; -1 otherwise (it is then killed).
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Ends it as the session's end does (SIGTERM) and waits; the exit code.
    int EndSession();
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 Pid() const { return m_process.processId(); }
    // What it wrote so far, both streams.
    std::string Output();

private:
    QProcess m_process;
    std::string m_output;
};

// Serves the event loop until the condition holds or the time-out passes.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A stored engine setting (relative to the engine's key), or "<none>".
std::string StoredText(const char* path);

}  // namespace shell_test
