#pragma once
// ZebJSWatchdog: the periodic check-in of a long script run. The engine has no callback on every
// branch any more; instead, while a run is in progress, this thread asks the engine every period to
// call the context's interrupt callback at its next safe point. The callback lets the engine collect
// if it judges it useful and never stops a script (unless an installed interrupt hook asks to).
// Thread: its own thread, which only waits and calls JS_RequestInterruptCallback (the one engine
// call that is safe from another thread); Started and Stopped are called on the user-interface
// thread, which owns the context.
#include <jsapi.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class ZebJSWatchdog {
public:
    ZebJSWatchdog(JSContext* cx, std::chrono::milliseconds period);
    // Stops and joins the thread.
    ~ZebJSWatchdog();
    ZebJSWatchdog(const ZebJSWatchdog&) = delete;
    ZebJSWatchdog& operator=(const ZebJSWatchdog&) = delete;

    // The outermost run began or ended.
    void Started();
    void Stopped();

private:
    void Loop();

    JSContext* m_cx;
    std::chrono::milliseconds m_period;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_quit = false;
    std::thread m_thread;  // last: it starts once the state above exists
};
