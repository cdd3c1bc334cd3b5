#pragma once
// Stands in for the Unix-style shell beside the engine and the pipe and process calls that start
// it: one command runs as /bin/sh -c <command>, the command text being one argument that nothing
// re-quotes. Its standard output and standard error are the write end of one pipe (so both arrive
// mixed, in the order written), its standard input is /dev/null, it starts a session of its own
// with every signal at its default and unblocked, and it inherits no descriptor of the engine but
// those three. What it promises:
// - ReadOutput returns once the command has closed its output, or once the shell has ended and what
//   it left in the pipe is read (a background job of the command that keeps the pipe open is not
//   waited for), or when the output passes its cap or the time limit passes: then the command's
//   whole process group is ended and what was read so far is returned;
// - the shell is always reaped: at once when it has ended, else by a reaper thread once it ends;
// - failures are error lines of the engine log ("CreatePipe", "ReadFile", the missing shell, the
//   failed start); nothing throws.
// Thread: any one thread at a time; log lines from workers reach the log through the
// user-interface thread.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/QZString.h"
#include "platform/ZebUniqueFd.h"

class ZebShellProcess {
public:
    // The shell every command runs through.
    static constexpr const char* kDefaultShell = "/bin/sh";
    // The most output a command may give; what comes beyond it ends the command.
    static constexpr std::size_t kMaxOutputBytes = 16u * 1024u * 1024u;
    // No limit on how long a command may run.
    static constexpr std::chrono::milliseconds kNoTimeLimit{-1};

    struct Output {
        std::string bytes;
        bool cut = false;       // the output passed kMaxOutputBytes
        bool timedOut = false;  // the time limit passed first
    };

    // Starts the shell on the command; nothing (with the reason logged) when the shell is missing
    // or cannot be started.
    static std::optional<ZebShellProcess> Start(const QZString& command);

    // The shell used from now on (tests point it elsewhere); returns the one used before.
    static std::string SetShellPath(std::string path);
    static std::string GetShellPath();

    ZebShellProcess(ZebShellProcess&& other) noexcept;
    ZebShellProcess& operator=(ZebShellProcess&&) = delete;
    ZebShellProcess(const ZebShellProcess&) = delete;
    ZebShellProcess& operator=(const ZebShellProcess&) = delete;
    // Reaps the shell, or hands it to a reaper thread when it still runs.
    ~ZebShellProcess();

    pid_t Pid() const noexcept { return m_pid; }

    // Reads the output as described above; timeLimit counts from this call (kNoTimeLimit: none).
    Output ReadOutput(std::chrono::milliseconds timeLimit);

private:
    ZebShellProcess(pid_t pid, ZebUniqueFd pidfd, ZebUniqueFd output)
        : m_pid(pid), m_pidfd(std::move(pidfd)), m_output(std::move(output)) {}

    // Reads what the pipe holds now without waiting; false at its end or on an error.
    bool Drain(Output& out);
    // Appends one read's worth; false at the end of the output, on an error or at the cap.
    bool ReadSome(Output& out, bool& wouldBlock);
    bool TryReap() noexcept;
    void EndGroup() noexcept;

    pid_t m_pid = -1;
    ZebUniqueFd m_pidfd;   // readable once the shell has ended
    ZebUniqueFd m_output;  // the read end of the output pipe, non-blocking
    bool m_reaped = false;
};
