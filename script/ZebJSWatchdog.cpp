#include "script/ZebJSWatchdog.h"

#include <js/Interrupt.h>

ZebJSWatchdog::ZebJSWatchdog(JSContext* cx, std::chrono::milliseconds period)
    : m_cx(cx), m_period(period), m_thread([this] { Loop(); }) {}

ZebJSWatchdog::~ZebJSWatchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void ZebJSWatchdog::Started() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
    }
    m_wake.notify_one();
}

void ZebJSWatchdog::Stopped() {
    // No wake-up: the thread notices at its next period and then waits for the next run.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
}

void ZebJSWatchdog::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (!m_running) {
            m_wake.wait(lock, [this] { return m_quit || m_running; });
            continue;
        }
        const bool changed = m_wake.wait_for(lock, m_period, [this] { return m_quit || !m_running; });
        if (!changed) JS_RequestInterruptCallback(m_cx);
    }
}
