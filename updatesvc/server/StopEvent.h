#pragma once
// StopEvent: stands in for the service's manual-reset stop event: an eventfd that is written once
// and never read, so it stays readable for every poller from then on.
// Signal is safe from any thread, also from the signal-handling thread.
#include "updatesvc/util/UniqueFd.h"

namespace updsvc {

class StopEvent {
public:
    // False (errno set) when no eventfd can be made.
    bool Create();
    void Signal() noexcept;
    bool IsSignalled() const noexcept;
    int Descriptor() const noexcept { return m_fd.Get(); }

private:
    UniqueFd m_fd;
};

}  // namespace updsvc
