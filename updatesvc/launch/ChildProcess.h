#pragma once
// ChildProcess: stands in for a process created suspended, resumed and waited for
// (CreateProcess with CREATE_SUSPENDED | DETACHED_PROCESS, ResumeThread, WaitForMultipleObjects
// and GetExitCodeProcess). A verified program is started from its sealed copy and waited for
// through a pidfd.
//
// The suspended start: the child first sets itself up
// (a session of its own, standard streams on /dev/null, no descriptor of the service but its
// program, default signal dispositions and an empty signal mask, the root folder) and then waits
// at a gate; the parent opens the gate, and an exec that fails comes back to the parent as an
// errno. Nothing goes through a shell or a path: the sealed copy itself is executed.
//
// Dropping a ChildProcess never kills the program; a program still running when the service
// stops outlives it.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "updatesvc/sig/VerifiedProgram.h"
#include "updatesvc/util/UniqueFd.h"

namespace updsvc {

class ChildProcess {
public:
    enum class WaitOutcome {
        Ended,            // exitCode holds the exit status, or 128 + the signal that ended it
        Stopped,          // the stop event came first; the program goes on running
        WaitFailed,       // waiting itself failed
        ExitQueryFailed,  // the program ended but its status could not be read (error set)
    };

    // Starts `program` with `arguments` (argv, never empty) and `environment` ("NAME=value"
    // entries). Nothing, with errno in `error`, when the child could not be set up or executed.
    static std::optional<ChildProcess> Start(const VerifiedProgram& program,
                                             const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& environment, int& error);

    ChildProcess(ChildProcess&&) noexcept = default;
    ChildProcess& operator=(ChildProcess&&) noexcept = default;

    pid_t Pid() const noexcept { return m_pid; }

    // Waits until the program ends or `stopFd` becomes readable, whichever comes first; when
    // both are ready the program's end wins.
    WaitOutcome Wait(int stopFd, std::uint32_t& exitCode, int& error);

private:
    ChildProcess(pid_t pid, UniqueFd pidfd) : m_pid(pid), m_pidfd(std::move(pidfd)) {}

    pid_t m_pid = -1;
    UniqueFd m_pidfd;
};

}  // namespace updsvc
