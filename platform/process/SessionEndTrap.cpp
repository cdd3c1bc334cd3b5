/*
 * Catches SIGTERM and SIGHUP and queues their numbers in a pipe for the owner to read at a time of
 * its choosing. The handler finds the pipe through a process-wide descriptor, which also records
 * that a trap is active. Construction claims that descriptor before installing handlers;
 * destruction restores the old actions before clearing it.
 */
#include "platform/process/SessionEndTrap.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "platform/process/ProcessLog.h"

namespace qz {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

std::atomic<int> g_writeFd{-1};
struct sigaction g_previous[std::size(kSignals)];

// Async-signal-safe: one write of one byte, errno kept.
void OnSignal(int signal) {
    int saved = errno;
    int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        // The number itself is the message: SIGTERM, 15 on Linux, travels as the byte 15.
        unsigned char byte = static_cast<unsigned char>(signal);
        ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;  // a full pipe already holds a pending report
    }
    errno = saved;
}

}  // namespace

SessionEndTrap::SessionEndTrap() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ProcessLogWarning("session-end signals not watched: pipe failed: %s", std::strerror(errno));
        return;
    }
    m_read.Reset(fds[0]);
    m_write.Reset(fds[1]);
    int expected = -1;
    // A trap that finds another descriptor here stays inactive, and its own pipe never receives a
    // byte.
    if (!g_writeFd.compare_exchange_strong(expected, m_write.Get())) {
        ProcessLogWarning("session-end signals are already watched in this process");
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets restartable system calls on the interrupted thread resume after the handler
    // instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_active = true;
}

SessionEndTrap::~SessionEndTrap() {
    if (!m_active) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeFd.store(-1);
}

void SessionEndTrap::Drain(const std::function<bool(int)>& each) {
    unsigned char bytes[16];
    for (;;) {
        ssize_t n = ::read(m_read.Get(), bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // After a false answer no member is touched, so `each` may destroy the trap before
        // returning it. Bytes already read into the array are then dropped.
        for (ssize_t i = 0; i < n; ++i)
            if (!each(bytes[i])) return;
    }
}

}  // namespace qz
