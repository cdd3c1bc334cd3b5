#pragma once
// Stands in for the arrival of WM_ENDSESSION, without an event loop: SIGTERM and SIGHUP (the session
// manager or systemd ending the session, the terminal going away) are caught, and the signal
// handler only writes the signal's number as one byte to a pipe, whose reading end turns readable.
// The owner watches that end and drains it from its own thread (the Qt adapter SessionEndSignals does
// so from its event loop). One trap at a time per process; the previous actions come back when it
// is destroyed.
// Thread: the creating thread; the signals themselves may arrive on any thread.
#include <functional>

#include "platform/ZebUniqueFd.h"

namespace qz {

class SessionEndTrap {
public:
    SessionEndTrap();
    ~SessionEndTrap();
    SessionEndTrap(const SessionEndTrap&) = delete;
    SessionEndTrap& operator=(const SessionEndTrap&) = delete;

    // False when the signals could not be taken over (another trap holds them, or no pipe).
    bool IsActive() const { return m_active; }
    // Readable when a signal has arrived.
    int Fd() const { return m_read.Get(); }
    // Hands each signal that has arrived to `each`, in order, until it answers false or none is left.
    void Drain(const std::function<bool(int signal)>& each);

private:
    ZebUniqueFd m_read;
    ZebUniqueFd m_write;
    bool m_active = false;
};

}  // namespace qz
