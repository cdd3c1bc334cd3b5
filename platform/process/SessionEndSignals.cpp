/*
 * Carries SIGTERM and SIGHUP from signal context to a callback on the Qt event loop. The handler
 * writes the signal number to a pipe, the notifier on the reading end wakes the loop, and drain()
 * passes the bytes on in order. The process-wide write descriptor is also the claim on the
 * signals: the constructor takes it before installing handlers, and the destructor gives it up
 * after restoring the old actions.
 */
#include "platform/process/SessionEndSignals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/process/ProcessLog.h"

namespace qz {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

std::atomic<int> g_writeFd{-1};
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];

// Async-signal-safe: one write of one byte, errno kept.
void OnSignal(int signal) {
    int saved = errno;
    int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        unsigned char byte = static_cast<unsigned char>(signal);
        ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;  // a full pipe already holds a pending report
    }
    errno = saved;
}

}  // namespace

SessionEndSignals::SessionEndSignals(std::function<void(int)> onSessionEnd)
    : m_onSessionEnd(std::move(onSessionEnd)) {
    int fds[2];
    // Both ends are non-blocking: the handler must not stall on a full pipe, and drain() stops
    // when read finds the pipe empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcQzProcess, "session-end signals not watched: pipe failed: %s", std::strerror(errno));
        return;
    }
    m_read.Reset(fds[0]);
    m_write.Reset(fds[1]);
    int expected = -1;
    // The exchange succeeds only from -1, so a second instance leaves the first one's descriptor
    // and saved actions untouched.
    if (!g_writeFd.compare_exchange_strong(expected, m_write.Get())) {
        qCWarning(lcQzProcess, "session-end signals are already watched in this process");
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_read.Get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_active = true;
}

SessionEndSignals::~SessionEndSignals() {
    // Without the claim nothing was saved by this instance, so it must not restore g_previous.
    if (!m_active) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeFd.store(-1);
}

void SessionEndSignals::drain() {
    unsigned char bytes[16];
    for (;;) {
        ssize_t n = ::read(m_read.Get(), bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // The callback may delete this object; the guard then turns null, and no member may be
        // used again.
        QPointer<SessionEndSignals> self(this);
        for (ssize_t i = 0; i < n && self; ++i)
            if (m_onSessionEnd) m_onSessionEnd(bytes[i]);
        if (!self) return;
    }
}

}  // namespace qz
