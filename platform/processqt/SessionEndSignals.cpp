/*
 * Connects the trap's pipe to the Qt event loop, so that signals caught there reach the callback
 * on a later turn of the loop.
 */
#include "platform/processqt/SessionEndSignals.h"

#include <QPointer>
#include <QSocketNotifier>

namespace qz {

SessionEndSignals::SessionEndSignals(std::function<void(int)> onSessionEnd)
    : m_onSessionEnd(std::move(onSessionEnd)) {
    m_trap.emplace();
    if (!m_trap->IsActive()) return;
    m_notifier = std::make_unique<QSocketNotifier>(m_trap->Fd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
}

SessionEndSignals::~SessionEndSignals() = default;

void SessionEndSignals::Drain() {
    QPointer<SessionEndSignals> self(this);
    m_trap->Drain([&](int signal) {
        if (m_onSessionEnd) m_onSessionEnd(signal);
        // False once the callback has deleted this object, which makes the trap stop without
        // touching its pipe again.
        return !self.isNull();
    });
}

}  // namespace qz
