#include "script/services/ZebShellProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process/Pidfd.h"
#include "script/services/ZebServiceLog.h"

extern char** environ;

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Without a pidfd (kernels before 5.3) the shell's end is looked for this often.
constexpr int kExitPollMilliseconds = 50;
// A shell whose output has ended is usually ending too: it is given this long to be reaped at once
// before a reaper thread takes it over.
constexpr int kReapGraceMilliseconds = 100;

std::mutex g_shellMutex;
std::string& ShellPath() {
    static std::string* path = new std::string(ZebShellProcess::kDefaultShell);
    return *path;
}

// Variables that describe the engine's own launch (activation and start-up notification tokens);
// a command passing them on would claim the engine's focus token.
bool IsLaunchToken(std::string_view entry) {
    return entry.starts_with("XDG_ACTIVATION_TOKEN=") || entry.starts_with("DESKTOP_STARTUP_ID=");
}

struct SpawnAttr {
    posix_spawnattr_t attr;
    SpawnAttr() { ::posix_spawnattr_init(&attr); }
    ~SpawnAttr() { ::posix_spawnattr_destroy(&attr); }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
};
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { ::posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

// A descriptor numbered 3 or above: the pipe's ends must not be one of the standard streams, or
// the child's dup2 onto itself would leave close-on-exec set on it.
ZebUniqueFd AboveStandardStreams(int fd) {
    if (fd > STDERR_FILENO) return ZebUniqueFd(fd);
    ZebUniqueFd moved(::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    ::close(fd);
    return moved;
}

// Waits for the shell in a thread of its own, so a shell that outlives the reading of its output
// leaves no zombie behind.
void HandToReaper(pid_t pid, ZebUniqueFd pidfd) {
    try {
        std::thread([pid, fd = std::move(pidfd)]() mutable {
            siginfo_t info{};
            int rc;
            do {
                rc =
                    fd ? ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd.Get()), &info, WEXITED)
                       : ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED);
            } while (rc < 0 && errno == EINTR);
        }).detach();
    } catch (const std::exception& e) {
        ZebServiceLogError("runCommand: the shell (process %d) cannot be waited for: %s",
                           static_cast<int>(pid), e.what());
    }
}

}  // namespace

std::string ZebShellProcess::SetShellPath(std::string path) {
    std::lock_guard<std::mutex> lock(g_shellMutex);
    std::swap(ShellPath(), path);
    return path;
}

std::string ZebShellProcess::GetShellPath() {
    std::lock_guard<std::mutex> lock(g_shellMutex);
    return ShellPath();
}

std::optional<ZebShellProcess> ZebShellProcess::Start(const QZString& command) {
    const std::string shell = GetShellPath();
    if (::access(shell.c_str(), X_OK) != 0) {
        ZebServiceLogError("Cannot find shell (%s).  You may need to repair your installation.",
                           shell.c_str());
        return std::nullopt;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ZebServiceLogError("%s", "CreatePipe");
        return std::nullopt;
    }
    ZebUniqueFd readEnd = AboveStandardStreams(ends[0]);
    ZebUniqueFd writeEnd = AboveStandardStreams(ends[1]);
    if (!readEnd || !writeEnd || ::fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK) != 0) {
        ZebServiceLogError("%s", "DuplicateHandle");
        return std::nullopt;
    }

    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions.actions, writeEnd.Get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions.actions, writeEnd.Get(), STDERR_FILENO);
    // Even descriptors a library opened without close-on-exec stay behind.
    ::posix_spawn_file_actions_addclosefrom_np(&actions.actions, STDERR_FILENO + 1);

    SpawnAttr attr;
    // The engine ignores SIGPIPE and its threads block signals; a command starts with neither, in
    // a session of its own (no controlling terminal; its process group can be ended as a whole).
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr.attr, &none);
    ::posix_spawnattr_setsigdefault(&attr.attr, &all);
    ::posix_spawnattr_setflags(&attr.attr,
                               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    std::string text = command.ToStdString();
    std::vector<char*> argv = {const_cast<char*>(shell.c_str()), const_cast<char*>("-c"), text.data(),
                               nullptr};
    std::vector<char*> envp;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (!IsLaunchToken(*e)) envp.push_back(*e);
    envp.push_back(nullptr);

    ZebServiceLogInfo("Executing command: %s -c %s\n", shell.c_str(), text.c_str());
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, shell.c_str(), &actions.actions, &attr.attr, argv.data(), envp.data());
    if (rc != 0) {
        ZebServiceLogError("runCommand: CreateProcess failed: %s", std::strerror(rc));
        return std::nullopt;
    }
    writeEnd.Reset();  // the command holds the only write ends now, so its end is the output's end
    // Not reaped yet, so the number still names our child.
    ZebUniqueFd pidfd = qz::OpenPidfd(pid);
    return ZebShellProcess(pid, std::move(pidfd), std::move(readEnd));
}

ZebShellProcess::ZebShellProcess(ZebShellProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_pidfd(std::move(other.m_pidfd)),
      m_output(std::move(other.m_output)),
      m_reaped(std::exchange(other.m_reaped, true)) {}

ZebShellProcess::~ZebShellProcess() {
    if (m_pid <= 0 || m_reaped) return;
    m_output.Reset();
    if (!TryReap()) HandToReaper(m_pid, std::move(m_pidfd));
}

bool ZebShellProcess::TryReap() noexcept {
    if (m_reaped) return true;
    siginfo_t info{};
    int rc;
    do {
        rc = m_pidfd ? ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd.Get()), &info,
                                WEXITED | WNOHANG)
                     : ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG);
    } while (rc < 0 && errno == EINTR);
    // ECHILD: someone else reaped it; it has ended all the same.
    if (rc < 0 || info.si_pid != 0) m_reaped = true;
    return m_reaped;
}

void ZebShellProcess::EndGroup() noexcept {
    // The shell is not reaped yet, so its number (the group's) cannot have been reused.
    if (!m_reaped) ::kill(-m_pid, SIGKILL);
}

bool ZebShellProcess::ReadSome(Output& out, bool& wouldBlock) {
    wouldBlock = false;
    char chunk[kReadChunk];
    const std::size_t room = kMaxOutputBytes - out.bytes.size();
    for (;;) {
        const ssize_t n = ::read(m_output.Get(), chunk, std::min(room + 1, sizeof chunk));
        if (n > 0) {
            const auto got = static_cast<std::size_t>(n);
            if (got > room) {
                out.bytes.append(chunk, room);
                out.cut = true;
                return false;
            }
            out.bytes.append(chunk, got);
            return true;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wouldBlock = true;
            return true;
        }
        ZebServiceLogError("%s", "ReadFile");
        return false;
    }
}

bool ZebShellProcess::Drain(Output& out) {
    bool wouldBlock = false;
    while (ReadSome(out, wouldBlock)) {
        if (wouldBlock) return true;
    }
    return false;
}

ZebShellProcess::Output ZebShellProcess::ReadOutput(std::chrono::milliseconds timeLimit) {
    using Clock = std::chrono::steady_clock;
    Output out;
    const bool limited = timeLimit.count() >= 0;
    const Clock::time_point deadline = limited ? Clock::now() + timeLimit : Clock::time_point::max();
    bool open = true;
    while (open) {
        int wait = -1;
        if (limited) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                out.timedOut = true;
                break;
            }
            wait = static_cast<int>(std::min<long long>(left, INT_MAX));
        }
        if (!m_pidfd) wait = wait < 0 ? kExitPollMilliseconds : std::min(wait, kExitPollMilliseconds);
        pollfd fds[2] = {{m_output.Get(), POLLIN, 0}, {m_pidfd.Get(), POLLIN, 0}};
        const int rc = ::poll(fds, m_pidfd ? 2 : 1, wait);
        if (rc < 0) {
            if (errno == EINTR) continue;
            ZebServiceLogError("%s", "ReadFile");
            break;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            bool wouldBlock = false;
            open = ReadSome(out, wouldBlock);
            continue;
        }
        if ((m_pidfd && (fds[1].revents & POLLIN) != 0) || (!m_pidfd && TryReap())) {
            // The shell has ended; what it and its foreground commands wrote is in the pipe. A
            // background job still holding the pipe is not waited for.
            TryReap();
            Drain(out);
            open = false;
        }
    }
    if (!out.cut && !out.timedOut && !m_reaped && m_pidfd) {
        pollfd ended{m_pidfd.Get(), POLLIN, 0};
        if (::poll(&ended, 1, kReapGraceMilliseconds) > 0) TryReap();
    }
    if (out.cut || out.timedOut) {
        EndGroup();
        if (out.timedOut) Drain(out);
        // Ended by SIGKILL, so this wait is short.
        siginfo_t info{};
        if (!m_reaped) {
            int rc;
            do {
                rc = m_pidfd ? ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd.Get()),
                                        &info, WEXITED)
                             : ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED);
            } while (rc < 0 && errno == EINTR);
            m_reaped = true;
        }
    }
    return out;
}
