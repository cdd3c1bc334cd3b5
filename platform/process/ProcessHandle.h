#pragma once
// Stands in for the process handle CreateProcess returns, and for TerminateProcess and the waits on
// it, without an event loop: a child is started with posix_spawn from an argument list (never a
// shell string), inherits no descriptor but standard input, output and error, and gets the caller's
// environment without the start-up notification tokens that belong to the caller's own launch. The
// handle holds a pidfd taken before the child can be reaped, so termination and every query name
// exactly that process, never a reused number. Reaping is the caller's: TryReap collects the exit
// once the pidfd turns readable (the Qt adapter ChildProcess does so from its event loop).
// Thread: any one thread at a time.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/ZebUniqueFd.h"

namespace qz {

class ProcessHandle {
public:
    // How a child ended: its exit status, or the signal that ended it.
    struct Exit {
        bool signaled = false;
        int code = 0;  // exit status, or the signal number when signaled
    };

    // Starts `program` with argv {program, arguments...}. Nothing on failure (the reason is logged
    // and stored in *error as an errno value when error is given).
    static std::optional<ProcessHandle> Spawn(const std::string& program,
                                              const std::vector<std::string>& arguments,
                                              int* error = nullptr);

    ProcessHandle(ProcessHandle&&) noexcept = default;
    ProcessHandle& operator=(ProcessHandle&&) noexcept = default;

    pid_t Pid() const { return m_pid; }
    // Readable once the child has ended.
    int Pidfd() const { return m_pidfd.Get(); }
    // The exit once reaped.
    const std::optional<Exit>& ExitStatus() const { return m_exit; }

    // Reaps the child if it has ended; never blocks. True when this call reaped it.
    bool TryReap();
    // Ends the child at once (SIGKILL through the pidfd). False when it had already ended.
    bool Kill();
    // Waits, reaping, until the child ends or the time-out passes (negative, or too long for the clock:
    // no limit); true when it has ended.
    bool WaitForExit(std::chrono::milliseconds timeout);

private:
    ProcessHandle(pid_t pid, ZebUniqueFd pidfd) : m_pid(pid), m_pidfd(std::move(pidfd)) {}

    pid_t m_pid;
    ZebUniqueFd m_pidfd;
    std::optional<Exit> m_exit;
};

}  // namespace qz
