#pragma once
// Stands in for WM_ENDSESSION: SIGTERM and SIGHUP (the session manager or systemd ending the
// session, the terminal going away) become one call of `onSessionEnd` with the signal number, made
// on the thread that created this object, through its event loop, so the handler may set the
// shutdown flag and quit like any other code. The signal handler itself only writes one byte to a
// pipe. One instance at a time per process; the previous actions come back when it is destroyed.
// Thread: the creating thread (the user-interface thread), which must run a Qt event loop.
#include <QObject>
#include <functional>
#include <memory>

#include "platform/ZebUniqueFd.h"

class QSocketNotifier;

namespace qz {

class SessionEndSignals : public QObject {
public:
    explicit SessionEndSignals(std::function<void(int signal)> onSessionEnd);
    ~SessionEndSignals() override;

    // False when the signals could not be taken over (another instance holds them, or no pipe).
    bool isActive() const { return m_active; }

private:
    void drain();

    std::function<void(int)> m_onSessionEnd;
    ZebUniqueFd m_read;
    ZebUniqueFd m_write;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_active = false;
};

}  // namespace qz
