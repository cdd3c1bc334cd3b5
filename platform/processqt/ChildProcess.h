#pragma once
// Stands in for CreateProcess, OpenProcess, TerminateProcess and the waits on a process handle, for
// a thread that runs a Qt event loop: a ProcessHandle (the start, the pidfd, termination and the
// waits) whose child is reaped from the event loop as soon as it ends, so no zombie is left; one
// destroyed while still running is reaped later in the background.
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

#include "platform/process/ProcessHandle.h"

class QEventLoop;
class QSocketNotifier;

namespace qz {

class ChildProcess : public QObject {
public:
    using Exit = ProcessHandle::Exit;
    enum class WaitResult { Ended, QuitRequested };

    // Starts `program` with argv {program, arguments...}. Returns null on failure (the reason is logged
    // and stored in *error as an errno value when error is given).
    static std::unique_ptr<ChildProcess> Spawn(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               int* error = nullptr);
    ~ChildProcess() override;

    pid_t Pid() const { return m_handle.Pid(); }
    int Pidfd() const { return m_handle.Pidfd(); }

    // False once the child has ended; reaps it then, if the event loop has not done so yet.
    bool IsRunning();
    // The exit once reaped.
    const std::optional<Exit>& ExitStatus() const { return m_handle.ExitStatus(); }

    // Ends the child at once (SIGKILL through the pidfd). False when it had already ended.
    bool Terminate();

    // Runs a nested event loop (timers, posted events, sockets keep being served) until the child
    // ends. A quit of the application asked for meanwhile ends the wait early and is asked for again
    // once the wait has returned, so the loop that runs next ends as it was told to.
    WaitResult WaitServingEvents();

    // Waits without serving the event loop; true when the child ended within the time-out.
    bool WaitForExit(std::chrono::milliseconds timeout);

    // Called once, through the event loop, after the child has ended and was reaped.
    void SetFinishedHandler(std::function<void(const Exit&)> handler) { m_finished = std::move(handler); }

private:
    explicit ChildProcess(ProcessHandle handle);
    void Reap();
    void AnnounceEnd();

    ProcessHandle m_handle;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(const Exit&)> m_finished;
    QEventLoop* m_waitLoop = nullptr;
    bool m_endedDuringWait = false;
    bool m_announced = false;
};

}  // namespace qz
