#pragma once
// ZebJSWatchdog: the periodic check-in of a long script run. The engine has no callback on every
// branch any more; instead, while a run is in progress, this thread asks the engine every period to
// call the context's interrupt callback at its next safe point. The callback lets the engine collect
// if it judges it useful and never stops a script (unless an installed interrupt hook asks to).
// The period is a kernel timer armed when a run starts and disarmed when it ends, so the thread
// sleeps through every run shorter than a period: a widget that runs a short script every second
// never wakes it.
// Thread: its own thread, which only waits and calls JS_RequestInterruptCallback (the one engine
// call that is safe from another thread); Started and Stopped are called on the user-interface
// thread, which owns the context.
#include <jsapi.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ZebUniqueFd.h"

class ZebJSWatchdog {
public:
    // Throws std::system_error when the timer or the thread cannot be made.
    ZebJSWatchdog(JSContext* cx, std::chrono::milliseconds period);
    // Stops and joins the thread.
    ~ZebJSWatchdog();
    ZebJSWatchdog(const ZebJSWatchdog&) = delete;
    ZebJSWatchdog& operator=(const ZebJSWatchdog&) = delete;

    // The outermost run began or ended.
    void Started();
    void Stopped();

private:
    void Arm(std::chrono::milliseconds period);
    void Loop();

    JSContext* m_cx;
    std::chrono::milliseconds m_period;
    ZebUniqueFd m_timer;  // fires every period while a run is in progress
    ZebUniqueFd m_quit;   // written once by the destructor
    std::atomic<bool> m_running{false};
    std::thread m_thread;  // last: it starts once the state above exists
};
