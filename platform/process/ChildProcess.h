#pragma once
// Stands in for CreateProcess, OpenProcess, TerminateProcess and the waits on a process handle.
// A child is started with posix_spawn from an argument list (never a shell string), inherits no
// descriptor but standard input, output and error, and gets the caller's environment without the
// start-up notification tokens that belong to the caller's own launch. Each child is held through a
// pidfd taken before it can be reaped, so termination and every query name exactly that process,
// never a reused number. The child is reaped as soon as it ends (from the event loop), so no zombie
// is left; one destroyed while still running is reaped later in the background.
// Thread: create, use and destroy a ChildProcess on one thread, which runs a Qt event loop (the
// user-interface thread).
#include <sys/types.h>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ZebUniqueFd.h"

class QEventLoop;
class QSocketNotifier;

namespace qz {

class ChildProcess : public QObject {
public:
    // How a child ended: its exit status, or the signal that ended it.
    struct Exit {
        bool signaled = false;
        int code = 0;  // exit status, or the signal number when signaled
    };
    enum class WaitResult { Ended, QuitRequested };

    // Starts `program` with argv {program, arguments...}. Returns null on failure (the reason is logged
    // and stored in *error as an errno value when error is given).
    static std::unique_ptr<ChildProcess> Spawn(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               int* error = nullptr);
    ~ChildProcess() override;

    pid_t pid() const { return m_pid; }
    int pidfd() const { return m_pidfd.Get(); }

    // False once the child has ended; reaps it then, if the event loop has not done so yet.
    bool isRunning();
    // The exit once reaped.
    const std::optional<Exit>& exit() const { return m_exit; }

    // Ends the child at once (SIGKILL through the pidfd). False when it had already ended.
    bool terminate();

    // Runs a nested event loop (timers, posted events, sockets keep being served) until the child
    // ends. A quit of the application asked for meanwhile ends the wait early and is asked for again
    // once the wait has returned, so the loop that runs next ends as it was told to.
    WaitResult waitServingEvents();

    // Waits without serving the event loop; true when the child ended within the time-out.
    bool waitForExit(std::chrono::milliseconds timeout);

    // Called once, through the event loop, after the child has ended and was reaped.
    void setFinishedHandler(std::function<void(const Exit&)> handler) { m_finished = std::move(handler); }

private:
    ChildProcess(pid_t pid, ZebUniqueFd pidfd);
    void reap();
    void onPidfdReadable();

    pid_t m_pid;
    ZebUniqueFd m_pidfd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::optional<Exit> m_exit;
    std::function<void(const Exit&)> m_finished;
    QEventLoop* m_waitLoop = nullptr;
    bool m_endedDuringWait = false;
};

}  // namespace qz
