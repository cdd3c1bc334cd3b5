#pragma once
// A private X server for tests and screenshots: Xvfb on a display number it picks itself
// (-displayfd), stopped when the object goes. Also small helpers to start and stop other programs
// (a compositor) by their own process id, with argument lists.
#include <sys/types.h>
#include <string>
#include <vector>

namespace xvfbtest {

// The full path of a program found in PATH, or "".
std::string FindProgram(const char* name);

// A started program, sent SIGTERM and waited for when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    // Starts the program; descriptors without close-on-exec are inherited.
    explicit ChildProcess(const std::vector<std::string>& arguments);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool IsRunning() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    void Stop();

private:
    pid_t m_pid = -1;
};

class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen = "1280x1024x24");
    bool IsRunning() const { return m_process.IsRunning() && !m_display.empty(); }
    // ":N" while running.
    const std::string& Display() const { return m_display; }
    // Why it does not run.
    const std::string& Error() const { return m_error; }

private:
    ChildProcess m_process;
    std::string m_display;
    std::string m_error;
};

// Runs a program to its end (argument list, no shell); its exit status, or -1.
int RunProgram(const std::vector<std::string>& arguments);

}  // namespace xvfbtest
