/*
 * Turns the readiness of a pidfd into one callback. Both the notifier and the queued call for an
 * invalid pidfd lead to Report(), which lets only the first through.
 */
#include "platform/processqt/ProcessWatch.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "platform/process/Pidfd.h"
#include "platform/process/ProcessLog.h"

namespace qz {

ProcessWatch::ProcessWatch(ZebUniqueFd pidfd, std::function<void()> onEnded)
    : m_pidfd(std::move(pidfd)), m_onEnded(std::move(onEnded)) {
    if (!m_pidfd) {
        // Queued, so that the callback cannot run before the constructor has returned.
        QMetaObject::invokeMethod(
            this, [this] { Report(); }, Qt::QueuedConnection);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_pidfd.Get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Report(); });
}

std::unique_ptr<ProcessWatch> ProcessWatch::ForPid(pid_t pid, std::function<void()> onEnded) {
    ZebUniqueFd fd = OpenPidfd(pid);
    if (!fd) ProcessLogWarning("cannot watch process %d: %s", pid, std::strerror(errno));
    // A failed open still yields a watch, whose constructor queues the report.
    return std::make_unique<ProcessWatch>(std::move(fd), std::move(onEnded));
}

ProcessWatch::~ProcessWatch() = default;

void ProcessWatch::Report() {
    if (m_ended) return;
    m_ended = true;
    // An ended process leaves its pidfd readable, so an enabled notifier would keep firing.
    if (m_notifier) m_notifier->setEnabled(false);
    if (m_onEnded) m_onEnded();
}

}  // namespace qz
