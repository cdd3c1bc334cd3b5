#include "updatesvc/launch/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace updsvc {
namespace {

// Messages on the start channel (a SOCK_SEQPACKET pair, so each is read whole).
constexpr char kReady = 'R';
constexpr char kSetupFailed = 'E';
constexpr char kGo = 'G';

// Where the child keeps its two descriptors; everything from kFirstFreeFd on is closed.
constexpr int kProgramFd = 3;
constexpr int kChannelFd = 4;
constexpr int kFirstFreeFd = 5;

// The C library refuses to touch the signals it reserves for its threads (32 and 33), yet an ignored
// disposition of theirs survives exec like any other: reset them with the kernel's own call.
void ResetReservedSignal(int sig) {
    struct {
        void* handler;
        unsigned long flags;
        void* restorer;
        unsigned long mask;
    } kernelDefault{};  // SIG_DFL, no flags, empty mask
    (void)::syscall(SYS_rt_sigaction, sig, &kernelDefault, nullptr, sizeof kernelDefault.mask);
}

// The child between fork and exec: async-signal-safe calls only (the service has other threads,
// whose locks may be held at the fork).
[[noreturn]] void RunChild(int programFd, int channelFd, bool keepProgramOpen, char* const* argv,
                           char* const* envp) {
    auto fail = [](int channel, int error) {
        char message[1 + sizeof(int)];
        message[0] = kSetupFailed;
        std::memcpy(message + 1, &error, sizeof error);
        (void)::send(channel, message, sizeof message, MSG_NOSIGNAL);
        ::_exit(127);
    };
    // Descriptors first: every other worker's channel and program copy that this fork carried
    // over must go at once, or that worker would wait for its own child's exec in vain.
    int program = ::fcntl(programFd, F_DUPFD_CLOEXEC, kFirstFreeFd);
    int channel = ::fcntl(channelFd, F_DUPFD_CLOEXEC, kFirstFreeFd);
    if (program < 0 || channel < 0) fail(channelFd, errno);
    if (::dup3(program, kProgramFd, keepProgramOpen ? 0 : O_CLOEXEC) < 0) fail(channel, errno);
    if (::dup3(channel, kChannelFd, O_CLOEXEC) < 0) fail(channel, errno);
    ::close_range(kFirstFreeFd, ~0U, 0);

    int null = ::open("/dev/null", O_RDWR);
    if (null < 0) fail(kChannelFd, errno);
    for (int fd = 0; fd <= 2; ++fd)
        if (null != fd && ::dup2(null, fd) < 0) fail(kChannelFd, errno);
    if (null > 2) ::close(null);

    if (::setsid() < 0) fail(kChannelFd, errno);

    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP && ::sigaction(sig, &defaults, nullptr) != 0)
            ResetReservedSignal(sig);
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (::chdir("/") < 0) fail(kChannelFd, errno);

    if (::send(kChannelFd, &kReady, 1, MSG_NOSIGNAL) != 1) ::_exit(127);
    char gate = 0;
    ssize_t n;
    do {
        n = ::recv(kChannelFd, &gate, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n != 1 || gate != kGo) ::_exit(127);

    ::execveat(kProgramFd, "", argv, envp, AT_EMPTY_PATH);
    int error = errno;
    (void)::send(kChannelFd, &error, sizeof error, MSG_NOSIGNAL);
    ::_exit(127);
}

ssize_t ReceiveMessage(int fd, void* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::recv(fd, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

std::vector<char*> PointerList(const std::vector<std::string>& strings) {
    std::vector<char*> list;
    list.reserve(strings.size() + 1);
    for (const std::string& s : strings) list.push_back(const_cast<char*>(s.c_str()));
    list.push_back(nullptr);
    return list;
}

// Called through syscall(): the C library's declaration lacks C linkage in some versions.
int OpenPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

void Reap(int pidfd) {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) != 0 && errno == EINTR) {}
}

// Closes the start channel before reaping, so a child still waiting at the gate sees the end of the
// channel and leaves instead of waiting for ever.
void AbandonChild(UniqueFd& parentEnd, int pidfd) {
    parentEnd.Reset();
    Reap(pidfd);
}

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const VerifiedProgram& program,
                                                const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& environment, int& error) {
    if (arguments.empty()) {
        error = EINVAL;
        return std::nullopt;
    }
    std::vector<char*> argv = PointerList(arguments);
    std::vector<char*> envp = PointerList(environment);

    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) {
        error = errno;
        return std::nullopt;
    }
    UniqueFd parentEnd(channel[0]);
    UniqueFd childEnd(channel[1]);

    pid_t pid = ::fork();
    if (pid < 0) {
        error = errno;
        return std::nullopt;
    }
    if (pid == 0)
        RunChild(program.Descriptor(), childEnd.Get(), program.IsScript(), argv.data(), envp.data());

    childEnd.Reset();
    // Race-free: the child is ours and not reaped yet, so its pid cannot have been reused.
    UniqueFd pidfd(OpenPidfd(pid));
    if (!pidfd) {
        error = errno;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        return std::nullopt;
    }

    char message[1 + sizeof(int)] = {};
    ssize_t n = ReceiveMessage(parentEnd.Get(), message, sizeof message);
    if (n != 1 || message[0] != kReady) {
        if (n == static_cast<ssize_t>(sizeof message) && message[0] == kSetupFailed)
            std::memcpy(&error, message + 1, sizeof error);
        else
            error = n < 0 ? errno : ECHILD;
        AbandonChild(parentEnd, pidfd.Get());
        return std::nullopt;
    }

    if (::send(parentEnd.Get(), &kGo, 1, MSG_NOSIGNAL) != 1) {
        error = errno;
        AbandonChild(parentEnd, pidfd.Get());
        return std::nullopt;
    }
    // The channel closes at a successful exec; an errno means the exec failed.
    int execError = 0;
    n = ReceiveMessage(parentEnd.Get(), &execError, sizeof execError);
    if (n != 0) {
        error = n == static_cast<ssize_t>(sizeof execError) ? execError : (n < 0 ? errno : EIO);
        AbandonChild(parentEnd, pidfd.Get());
        return std::nullopt;
    }
    return ChildProcess(pid, std::move(pidfd));
}

ChildProcess::WaitOutcome ChildProcess::Wait(int stopFd, std::uint32_t& exitCode, int& error) {
    struct pollfd fds[2] = {{m_pidfd.Get(), POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        int ready = ::poll(fds, 2, -1);
        if (ready >= 0) break;
        if (errno != EINTR) {
            error = errno;
            return WaitOutcome::WaitFailed;
        }
    }
    if (fds[0].revents & POLLIN) {
        siginfo_t info{};
        int rc;
        while ((rc = ::waitid(P_PIDFD, static_cast<id_t>(m_pidfd.Get()), &info, WEXITED)) != 0 &&
               errno == EINTR) {}
        if (rc != 0) {
            error = errno;
            return WaitOutcome::ExitQueryFailed;
        }
        exitCode = info.si_code == CLD_EXITED ? static_cast<std::uint32_t>(info.si_status)
                                              : 128U + static_cast<std::uint32_t>(info.si_status);
        return WaitOutcome::Ended;
    }
    if (fds[1].revents & POLLIN) return WaitOutcome::Stopped;
    error = EIO;
    return WaitOutcome::WaitFailed;
}

}  // namespace updsvc
