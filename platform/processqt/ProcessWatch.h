#pragma once
// Stands in for a thread that waits on another process's handle (a child watching its manager).
// The watch holds that process's pidfd and reports its end once, through the event loop of the
// thread that made it; no thread of its own is needed. A process that could not be opened (an invalid
// pidfd) counts as ended: the report then comes at once, on the next turn of the event loop.
// Thread: the creating thread, which must run a Qt event loop.
#include <sys/types.h>
#include <QObject>
#include <functional>
#include <memory>

#include "platform/ZebUniqueFd.h"

class QSocketNotifier;

namespace qz {

class ProcessWatch : public QObject {
public:
    ProcessWatch(ZebUniqueFd pidfd, std::function<void()> onEnded);
    // Opens the process by number first; prefer a pidfd obtained without a race (from the peer of a
    // connection, or of a child not yet reaped).
    static std::unique_ptr<ProcessWatch> ForPid(pid_t pid, std::function<void()> onEnded);
    ~ProcessWatch() override;

    bool HasEnded() const { return m_ended; }

private:
    void Report();

    ZebUniqueFd m_pidfd;
    std::function<void()> m_onEnded;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_ended = false;
};

}  // namespace qz
