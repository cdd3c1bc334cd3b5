/*
 * Asks the engine again and again, while a script runs, to call its interrupt callback. Started
 * and Stopped bracket a run by setting a flag and arming or disarming a timer; a thread of its own
 * waits on that timer and makes the request. The destructor wakes the thread through a second
 * descriptor.
 */
#include "script/ZebJSWatchdog.h"

#include <js/Interrupt.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace {

ZebUniqueFd Require(int fd, const char* what) {
    if (fd < 0) throw std::system_error(errno, std::generic_category(), what);
    return ZebUniqueFd(fd);
}

}  // namespace

ZebJSWatchdog::ZebJSWatchdog(JSContext* cx, std::chrono::milliseconds period)
    : m_cx(cx),
      m_period(period),
      m_timer(Require(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC), "timerfd_create")),
      m_quit(Require(::eventfd(0, EFD_CLOEXEC), "eventfd")),
      m_thread([this] { Loop(); }) {}

ZebJSWatchdog::~ZebJSWatchdog() {
    // Loop never reads this descriptor, so it stays readable and the signal is not lost, whenever
    // it is written.
    const std::uint64_t one = 1;
    while (::write(m_quit.Get(), &one, sizeof one) < 0 && errno == EINTR) {}
    m_thread.join();
}

void ZebJSWatchdog::Started() {
    m_running = true;
    Arm(m_period);
}

void ZebJSWatchdog::Stopped() {
    // Cleared before disarming, so an expiry that the thread checks after this makes no request.
    m_running = false;
    Arm(std::chrono::milliseconds(0));
}

void ZebJSWatchdog::Arm(std::chrono::milliseconds period) {
    // A zero period disarms; a run in progress is interrupted once every period.
    itimerspec spec{};
    // 2500 ms becomes 2 s and 500000000 ns; the remainder keeps tv_nsec below one second, as the
    // call requires.
    spec.it_value.tv_sec = static_cast<time_t>(period.count() / 1000);
    spec.it_value.tv_nsec = static_cast<long>(period.count() % 1000) * 1000000L;
    spec.it_interval = spec.it_value;
    (void)::timerfd_settime(m_timer.Get(), 0, &spec, nullptr);
}

void ZebJSWatchdog::Loop() {
    pollfd fds[2] = {{m_timer.Get(), POLLIN, 0}, {m_quit.Get(), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested first, so quitting wins when both descriptors are ready.
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        std::uint64_t expirations = 0;
        if (::read(m_timer.Get(), &expirations, sizeof expirations) <= 0) continue;
        // The run may have ended since the timer fired; the next run would take the request.
        if (m_running) JS_RequestInterruptCallback(m_cx);
    }
}
