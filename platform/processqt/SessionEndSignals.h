#pragma once
// Stands in for WM_ENDSESSION for a thread that runs a Qt event loop: the signals a SessionEndTrap
// catches (SIGTERM and SIGHUP) become one call of `onSessionEnd` with the signal number, made on the
// thread that created this object, through its event loop, so the handler may set the shutdown flag
// and quit like any other code. One instance at a time per process; the previous actions come back
// when it is destroyed.
// Thread: the creating thread (the user-interface thread), which must run a Qt event loop.
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "platform/process/SessionEndTrap.h"

class QSocketNotifier;

namespace qz {

class SessionEndSignals : public QObject {
public:
    explicit SessionEndSignals(std::function<void(int signal)> onSessionEnd);
    ~SessionEndSignals() override;

    // False when the signals could not be taken over (another instance holds them, or no pipe).
    bool IsActive() const { return m_trap && m_trap->IsActive(); }

private:
    void Drain();

    std::function<void(int)> m_onSessionEnd;
    std::optional<SessionEndTrap> m_trap;         // set up once its log lines reach Qt
    std::unique_ptr<QSocketNotifier> m_notifier;  // declared after the trap: destroyed before it
};

}  // namespace qz
