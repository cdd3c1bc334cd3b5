/*
 * Opens a process by number once and from then on signals or polls the descriptor, not the number.
 */
#include "platform/process/Pidfd.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace qz {

ZebUniqueFd OpenPidfd(pid_t pid) {
    if (pid <= 0) {
        // No system call runs for zero or a negative pid, so errno is set here for callers that
        // print it.
        errno = ESRCH;
        return ZebUniqueFd();
    }
    // Through syscall(): the C++ declarations in glibc 2.36's <sys/pidfd.h> lack C linkage.
    return ZebUniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)));
}

bool SignalPidfd(int pidfd, int signal) {
    if (pidfd < 0) return false;
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u) == 0;
}

bool PidfdHasEnded(int pidfd) {
    if (pidfd < 0) return true;
    pollfd p{pidfd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, 0);
    } while (rc < 0 && errno == EINTR);
    // A failed poll also gives false, so an error is not taken for an end.
    return rc > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace qz
