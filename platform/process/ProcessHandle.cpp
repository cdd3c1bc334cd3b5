#include "platform/process/ProcessHandle.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/process/Pidfd.h"
#include "platform/process/ProcessLog.h"

extern char** environ;

namespace qz {
namespace {

// Variables that describe the caller's own launch (its activation or start-up notification); a
// child passing them on would claim the caller's focus token.
bool IsLaunchToken(std::string_view entry) {
    return entry.starts_with("XDG_ACTIVATION_TOKEN=") || entry.starts_with("DESKTOP_STARTUP_ID=");
}

// The argument and environment arrays posix_spawn takes; the strings stay owned by the caller.
struct SpawnVectors {
    std::vector<char*> argv;
    std::vector<char*> envp;
};

SpawnVectors MakeVectors(const std::string& program, const std::vector<std::string>& arguments) {
    SpawnVectors v;
    v.argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) v.argv.push_back(const_cast<char*>(a.c_str()));
    v.argv.push_back(nullptr);
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (!IsLaunchToken(*e)) v.envp.push_back(*e);
    v.envp.push_back(nullptr);
    return v;
}

// RAII holders for the spawn attribute and file-action records.
struct SpawnAttr {
    posix_spawnattr_t attr;
    SpawnAttr() { ::posix_spawnattr_init(&attr); }
    ~SpawnAttr() { ::posix_spawnattr_destroy(&attr); }
};
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { ::posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

std::optional<ProcessHandle> ProcessHandle::Spawn(const std::string& program,
                                                  const std::vector<std::string>& arguments, int* error) {
    auto fail = [&](int err, const char* step) -> std::optional<ProcessHandle> {
        ProcessLogWarning("cannot start %s: %s failed: %s", program.c_str(), step, std::strerror(err));
        if (error) *error = err;
        return std::nullopt;
    };
    if (program.empty()) return fail(ENOENT, "naming the program");

    SpawnAttr attr;
    // The child starts with no blocked signal and every signal at its default action, whatever this
    // process or its threads have set up.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr.attr, &none);
    ::posix_spawnattr_setsigdefault(&attr.attr, &all);
    ::posix_spawnattr_setflags(&attr.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Inherit nothing beyond the standard streams, even descriptors a library opened without
    // close-on-exec.
    SpawnActions actions;
    ::posix_spawn_file_actions_addclosefrom_np(&actions.actions, 3);

    SpawnVectors v = MakeVectors(program, arguments);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions.actions, &attr.attr, v.argv.data(), v.envp.data());
    if (rc != 0) return fail(rc, "posix_spawn");

    // Not yet reaped, so the number still names our child: the pidfd cannot catch another process.
    ZebUniqueFd pidfd = OpenPidfd(pid);
    if (!pidfd) {
        int err = errno;
        ::kill(pid, SIGKILL);  // the one safe use of the bare number: our unreaped child
        ::waitpid(pid, nullptr, 0);
        return fail(err, "pidfd_open");
    }
    return ProcessHandle(pid, std::move(pidfd));
}

bool ProcessHandle::TryReap() {
    if (m_exit || !m_pidfd) return false;
    siginfo_t info{};
    int rc;
    do {
        rc = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd.Get()), &info,
                      WEXITED | WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        // ECHILD: someone else reaped it; it has ended all the same.
        ProcessLogWarning("waiting for process %d failed: %s", m_pid, std::strerror(errno));
        m_exit = Exit{false, -1};
    } else if (info.si_pid == 0) {
        return false;  // still running
    } else {
        Exit e;
        e.signaled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
        e.code = info.si_status;
        m_exit = e;
    }
    return true;
}

bool ProcessHandle::Kill() {
    TryReap();
    if (m_exit) return false;
    if (!SignalPidfd(m_pidfd.Get(), SIGKILL)) {
        if (errno != ESRCH) ProcessLogWarning("cannot terminate process %d: %s", m_pid, std::strerror(errno));
        return false;
    }
    return true;
}

bool ProcessHandle::WaitForExit(std::chrono::milliseconds timeout) {
    TryReap();
    if (m_exit) return true;
    using Clock = std::chrono::steady_clock;
    // A time-out too long for the clock to add (compared in milliseconds, as converting it would
    // overflow too) waits without a limit.
    const auto now = Clock::now();
    const bool unbounded =
        timeout.count() < 0 ||
        timeout >= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    const auto deadline = unbounded ? Clock::time_point::max() : now + timeout;
    while (!m_exit) {
        int ms = -1;
        if (!unbounded) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                TryReap();
                break;
            }
            ms = static_cast<int>(std::min<long long>(left, INT_MAX));
        }
        pollfd p{m_pidfd.Get(), POLLIN, 0};
        int rc = ::poll(&p, 1, ms);
        if (rc < 0 && errno != EINTR) break;
        TryReap();
    }
    return m_exit.has_value();
}

}  // namespace qz
