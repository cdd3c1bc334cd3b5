/*
 * Starts programs with posix_spawnp, tracks them by process id and reaps them with waitpid. The
 * server constructor hands Xvfb the write end of a pipe and blocks until the display number comes
 * back through it; a failure leaves a text in m_error and no display. RunProgram waits for its
 * child at once, while a ChildProcess owns its child until Stop.
 */
#include "tests/render/xvfb/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace xvfbtest {

namespace {

constexpr int kStartTimeoutMs = 15000;

// Returns -1 on failure; posix_spawnp gives its error as the result, not in errno. The child reads
// /dev/null as standard input and keeps the caller's output streams.
pid_t Spawn(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon yield its last, empty entry, which means the current directory:
    // for "/bin:" start reaches 5, the size, and "." is tried.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat info {};
        // Directories can pass X_OK too, hence the check for a regular file.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) : m_pid(Spawn(arguments)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is ended before its id is overwritten, or nothing could stop it
        // later.
        Stop();
        m_pid = std::exchange(other.m_pid, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() { Stop(); }

// The guard keeps kill from getting 0 or -1, which address whole groups of processes. Clearing
// m_pid makes a second call do nothing.
void ChildProcess::Stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    m_pid = -1;
}

XvfbServer::XvfbServer(const std::string& screen) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        m_error = "Xvfb is not installed (package xvfb)";
        return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Only the write end goes to the server, which writes its display number there once ready.
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    m_process = ChildProcess(
        {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    ::close(fds[1]);
    if (!m_process.IsRunning()) {
        ::close(fds[0]);
        m_error = "Xvfb could not be started";
        return;
    }
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    // The number may come in pieces: "9" and then "9\n" give ":99". As this process has closed its
    // write end, a server that exits early ends the loop through read returning 0.
    while (number.find('\n') == std::string::npos) {
        if (::poll(&wait, 1, kStartTimeoutMs) <= 0) break;
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    const size_t newline = number.find('\n');
    if (newline == std::string::npos || newline == 0) {
        m_error = "Xvfb did not report a display";
        m_process.Stop();
        return;
    }
    m_display = ":" + number.substr(0, newline);
}

int RunProgram(const std::vector<std::string>& arguments) {
    const pid_t pid = Spawn(arguments);
    if (pid <= 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace xvfbtest
