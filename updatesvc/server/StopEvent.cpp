/*
 * Wraps a non-blocking eventfd whose counter leaves zero at the first Signal and is never read
 * back here; Create has to succeed before the other calls mean anything.
 */
#include "updatesvc/server/StopEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace updsvc {

bool StopEvent::Create() {
    m_fd.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    return m_fd.IsOpen();
}

void StopEvent::Signal() noexcept {
    const std::uint64_t one = 1;
    while (::write(m_fd.Get(), &one, sizeof one) < 0 && errno == EINTR) {}
}

bool StopEvent::IsSignalled() const noexcept {
    struct pollfd fd = {m_fd.Get(), POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

}  // namespace updsvc
