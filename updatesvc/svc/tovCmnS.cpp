/*
 * Runs a service's callbacks around its main function and turns process signals into calls on a
 * separate thread. svcServiceStart blocks the signals, opens a signalfd and an eventfd and calls
 * start; only then does it launch SignalLoop and call run on its own thread. When run returns, a
 * write to the eventfd ends the loop, and the thread is joined before both descriptors close.
 */
#include "updatesvc/svc/tovCmnS.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include "updatesvc/util/ServiceLog.h"
#include "updatesvc/util/UniqueFd.h"

namespace updsvc {
namespace {

sigset_t ServiceSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGPWR);
    return set;
}

// The signal thread: turns the service signals into callbacks until `quit` becomes readable.
void SignalLoop(int signals, int quit, ServiceStopFn stop, ServiceShutdownFn shutdown, ServiceNoOpFn noop) {
    bool ending = false;
    for (;;) {
        struct pollfd fds[2] = {{signals, POLLIN, 0}, {quit, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            LogLine("waiting for signals failed: %s", std::strerror(errno));
            return;
        }
        // Looked at before the signals, so a signal pending together with quit is no longer
        // served.
        if (fds[1].revents) return;
        struct signalfd_siginfo info {};
        if (::read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
        switch (info.ssi_signo) {
            case SIGTERM:
            case SIGINT:
            case SIGPWR:
                // This break leaves only the switch: after SIGTERM a later SIGPWR is dropped
                // without calling shutdown, while SIGHUP still reaches noop.
                if (ending) break;
                ending = true;
                LogLine("signal %u: stopping", info.ssi_signo);
                if (info.ssi_signo == SIGPWR)
                    shutdown();
                else
                    stop();
                break;
            case SIGHUP:
                noop();
                break;
            default:
                break;
        }
    }
}

}  // namespace

int svcServiceStart(const char* name, ServiceRunFn run, ServiceStopFn stop, ServiceShutdownFn shutdown,
                    ServiceStartFn start, ServiceNoOpFn noop) {
    // Blocked before any thread exists, so every thread inherits the mask and the signals only
    // ever reach the signal thread's signalfd.
    const sigset_t set = ServiceSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    UniqueFd signals(::signalfd(-1, &set, SFD_CLOEXEC));
    UniqueFd quit(::eventfd(0, EFD_CLOEXEC));
    if (!signals || !quit) {
        LogLine("%s: cannot watch signals: %s", name, std::strerror(errno));
        return 1;
    }

    // Signals that arrive during start stay pending and are read from the signalfd once the loop
    // runs.
    if (!start()) {
        LogLine("%s: start failed", name);
        sd_notifyf(0, "STATUS=start failed");
        return 1;
    }

    std::thread signalThread;
    try {
        signalThread = std::thread(SignalLoop, signals.Get(), quit.Get(), stop, shutdown, noop);
    } catch (const std::system_error& e) {
        LogLine("%s: cannot start the signal thread: %s", name, e.what());
        // run is still called, but after stop, so it must honour a stop requested before it began.
        // The same holds when a signal is served before run is entered.
        stop();
        run();
        return 1;
    }
    // The notification socket is the manager's, not something started programs should see.
    sd_notify(1, "READY=1");

    run();

    sd_notify(0, "STOPPING=1");
    const std::uint64_t one = 1;
    // An eventfd takes an 8-byte count, and a nonzero one makes it readable, which wakes the poll.
    // The join then also waits for a callback still in progress.
    while (::write(quit.Get(), &one, sizeof one) < 0 && errno == EINTR) {}
    signalThread.join();
    return 0;
}

}  // namespace updsvc
